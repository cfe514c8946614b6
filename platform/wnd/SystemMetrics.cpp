// System metrics: the few sizes the program asks about. Scaling is off, so they are the classic
// pixel sizes.
#include "platform/wnd/Wnd.h"

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}
