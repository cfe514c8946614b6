// A plain skinned test window with a few controls, and icon files made for the test.
#pragma once

#include "controls/BkDialogST.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDialogs.h"

#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <string>

namespace test {

constexpr UINT kSkinTestTemplate = 9100;
constexpr UINT kButtonA = 200;
constexpr UINT kButtonB = 201;
constexpr UINT kLabelId = 202;

inline void RegisterSkinTestTemplate()
{
    test::RegisterDialog(kSkinTestTemplate, {50, 50, 350, 250},
                         {test::PushButton(kButtonA, "A", {20, 20, 60, 50}),
                          test::PushButton(kButtonB, "B", {80, 20, 120, 50}),
                          test::Label(kLabelId, "label", {20, 80, 200, 100})});
}

// An icon file of one colour; the hot spot is the centre, so the button sizes it w x h.
inline std::string WriteIcon(const TempDir& dir, const std::string& name, QColor colour, int w = 10,
                             int h = 10)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    const std::string path = dir.file(name);
    QImageWriter writer(QString::fromStdString(path), "ico");
    writer.write(image);
    return path;
}

} // namespace test
