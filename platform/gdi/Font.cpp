// CFont's point-size constructor.
#include "platform/gdi/Font.h"

// dc is ignored; the size uses 96 pixels per inch.
BOOL CFont::CreatePointFont(int pointSize10, LPCSTR face, CDC* dc)
{
    (void)dc;
    return Attach(::CreatePointFontA(pointSize10, face));
}
