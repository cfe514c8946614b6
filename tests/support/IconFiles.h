// Which icon file a button shows: its icon's picture compared with the picture of a file.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/QtBridge.h"

#include <QImage>
#include <string>

namespace test {

// True when `icon` holds the picture of the icon file at `path` (false for no icon or no file).
inline bool ShowsIconFile(HICON icon, const std::string& path)
{
    HICON file = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    const QImage want = file ? gdi::IconImage(file) : QImage();
    if (file)
        DestroyIcon(file);
    const QImage have = icon ? gdi::IconImage(icon) : QImage();
    return !want.isNull() && have == want;
}

} // namespace test
