// Handles of drawing objects: the registry of live handles, stock objects, creating, deleting
// and describing pens, brushes, fonts and bitmaps, and the classic system colours.
#include "platform/gdi/GdiPrivate.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace gdi::detail {

namespace {

// One set per kind of handle, so a handle of one kind is never taken for another.
enum class Set
{
    Object,
    Dc,
    Icon
};

// Each slot of live is indexed by int(Set), and one mutex guards all three sets, so registration
// and lookups from different threads never race on a set.
struct Registry
{
    std::mutex mutex;
    std::unordered_set<const void*> live[3];
};

Registry& Reg()
{
    static Registry* r = new Registry; // outlives every static wrapper that may still free handles
    return *r;
}

// A null pointer is refused before the lock is taken; otherwise the answer is true only between
// the pointer's Add and its Remove in that same set.
bool Has(Set set, const void* p)
{
    if (!p)
        return false;
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live[int(set)].count(p) != 0;
}

// Inserting a pointer twice leaves a single entry, so one Remove forgets it.
void Add(Set set, const void* p)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live[int(set)].insert(p);
}

void Remove(Set set, const void* p)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live[int(set)].erase(p);
}

} // namespace

// The set is picked by the handle's type; objects have no Unregister here because FreeObject
// removes them from the registry itself.
bool IsObject(HGDIOBJ h)
{
    return Has(Set::Object, h);
}
bool IsDc(HDC h)
{
    return Has(Set::Dc, h);
}
bool IsIcon(HICON h)
{
    return Has(Set::Icon, h);
}
void Register(HGDIOBJ h)
{
    Add(Set::Object, h);
}
void Register(HDC h)
{
    Add(Set::Dc, h);
}
void Register(HICON h)
{
    Add(Set::Icon, h);
}
void Unregister(HDC h)
{
    Remove(Set::Dc, h);
}
void Unregister(HICON h)
{
    Remove(Set::Icon, h);
}

void AddRef(GdiObject* o)
{
    if (o)
        ++o->refs;
}

// The count never drops below zero. An object is freed only when its last selection ends after
// DeleteObject marked it pending: selected into two DCs (refs 2) and deleted, the first Release
// leaves 1 and the second frees it. Stock objects stay.
void Release(GdiObject* o)
{
    if (!o)
        return;
    if (o->refs > 0)
        --o->refs;
    if (o->refs == 0 && o->deletePending && !o->stock)
        FreeObject(o);
}

// The order matters: a bitmap's open painter is ended while its image still exists, the wrapper
// map forgets the handle, and the registry drops it so later IsObject checks refuse the pointer
// before the memory goes.
void FreeObject(GdiObject* o)
{
    if (!o || o->stock)
        return;
    if (o->kind == GdiObject::Kind::Bitmap)
        EndPainter(static_cast<GdiBitmap*>(o));
    ForgetWrapper(o);
    Remove(Set::Object, o);
    delete o;
}

// The top byte of the COLORREF is ignored, and the colour is fully opaque.
QColor Color(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

namespace {

// Windows face names the program asks for, and the installed faces that stand in for them.
QString SubstituteFace(const char* face)
{
    // The name is trimmed and then compared without regard to case, so " arial " matches Arial.
    const QString name = QString::fromUtf8(face).trimmed();
    static const char* const cjk[] = {
        "微软雅黑", "Microsoft YaHei", "Microsoft YaHei UI", "宋体", "SimSun", "新宋体", "NSimSun",
        "黑体",     "SimHei"};
    static const char* const sans[] = {
        "",       "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "System",
        "Tahoma", "Segoe UI",     "Arial",          "Verdana",       "Microsoft Sans Serif"};
    static const char* const mono[] = {"Courier New", "Courier",  "Fixedsys",
                                       "Terminal",    "Consolas", "Lucida Console"};
    for (const char* n : cjk)
        if (name.compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0)
            return QStringLiteral("WenQuanYi Micro Hei");
    for (const char* n : sans)
        if (name.compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0)
            return QStringLiteral("DejaVu Sans");
    for (const char* n : mono)
        if (name.compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0)
            return QStringLiteral("DejaVu Sans Mono");
    // A face that is on none of the lists is returned trimmed but otherwise as asked.
    return name;
}

constexpr int kDefaultCharHeight = 12; // pixels, for a height of 0

} // namespace

// A null or non-font object yields one shared default QFont. A font that is already built is
// returned from its cache; otherwise the QFont is rebuilt from the stored LOGFONTA.
const QFont& FontOfObject(GdiObject* obj)
{
    static const QFont empty;
    if (!obj || obj->kind != GdiObject::Kind::Font)
        return empty;
    auto* f = static_cast<GdiFont*>(obj);
    if (f->built)
        return f->font;
    const LOGFONTA& lf = f->lf;
    QFont font(SubstituteFace(lf.lfFaceName));
    font.setStyleHint(QFont::SansSerif);
    // Only the low two bits of lfPitchAndFamily hold the pitch.
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH)
        font.setFixedPitch(true);
    // A negative height is the character height and is used as is; zero uses kDefaultCharHeight.
    int px = kDefaultCharHeight;
    if (lf.lfHeight != 0)
        px = std::abs(lf.lfHeight);
    font.setPixelSize(std::max(1, px));
    if (lf.lfHeight > 0 && QGuiApplication::instance()) {
        // A positive height is the cell height (ascent plus descent): scale the character height to fit.
        const int cell = std::max(1, QFontMetrics(font).height());
        // The character size scales so the cell comes out at lfHeight. For example, lfHeight 16
        // with a metrics height of 19 gives 16 * 16 / 19 = 13.47, so the font is set to 13 pixels.
        px = static_cast<int>(std::lround(double(lf.lfHeight) * lf.lfHeight / cell));
        font.setPixelSize(std::max(1, px));
    }
    if (lf.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    f->font = font;
    // Without an application the font is left unbuilt, so the next call rebuilds it, this time
    // with the cell-height scaling.
    f->built = QGuiApplication::instance() != nullptr;
    return f->font;
}

} // namespace gdi::detail

using namespace gdi::detail;

// ---- Stock objects -------------------------------------------------------------------------------

namespace {

// Stock objects keep the default width of 1, and the stock flag makes DeleteObject and FreeObject
// leave them alone.
GdiObject* MakeStockPen(int style, COLORREF c)
{
    auto* p = new GdiPen;
    p->style = style;
    p->color = c;
    p->stock = true;
    return p;
}

GdiObject* MakeStockBrush(UINT style, COLORREF c)
{
    auto* b = new GdiBrush;
    b->style = style;
    b->color = c;
    b->stock = true;
    return b;
}

// lf starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the face name always stays
// terminated.
GdiObject* MakeStockFont(const char* face, int height, int weight, BYTE pitch)
{
    auto* f = new GdiFont;
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    f->stock = true;
    return f;
}

struct StockObjects
{
    // The array is indexed by the stock constants; slots that no constant fills stay null, and
    // GetStockObject answers null for them.
    GdiObject* objects[18] = {};
    StockObjects()
    {
        objects[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
        objects[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
        objects[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = MakeStockPen(PS_NULL, 0);
        objects[OEM_FIXED_FONT] = MakeStockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH);
        objects[ANSI_FIXED_FONT] = MakeStockFont("Courier", 13, FW_NORMAL, FIXED_PITCH);
        objects[ANSI_VAR_FONT] = MakeStockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH);
        objects[SYSTEM_FONT] = MakeStockFont("System", 16, FW_BOLD, VARIABLE_PITCH);
        objects[DEVICE_DEFAULT_FONT] = MakeStockFont("System", 16, FW_BOLD, VARIABLE_PITCH);
        objects[SYSTEM_FIXED_FONT] = MakeStockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH);
        objects[DEFAULT_GUI_FONT] = MakeStockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH);
        // Registering the stock objects lets IsObject accept them like any created object.
        for (GdiObject* o : objects)
            if (o)
                Register(o);
    }
};

StockObjects& Stock()
{
    static StockObjects* s = new StockObjects; // never freed, like the system's own
    return *s;
}

// Fixed system colours: the classic Windows scheme, except the 3-D (button) colours, which follow
// the skin's dark charcoal so that what a control fills or frames with them sits on the skin
// (a pressed icon button shows its face colour along two edges).
constexpr COLORREF kSysColors[] = {
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(30, 31, 34),    // COLOR_BTNFACE
    RGB(14, 15, 17),    // COLOR_BTNSHADOW
    RGB(110, 110, 110), // COLOR_GRAYTEXT
    RGB(200, 200, 200), // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(96, 98, 104),   // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),       // COLOR_3DDKSHADOW
    RGB(58, 60, 64),    // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
};
constexpr int kSysColorCount = int(sizeof(kSysColors) / sizeof(kSysColors[0]));

} // namespace

// Out-of-range indices and unfilled slots both give nullptr.
HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= 18)
        return nullptr;
    return Stock().objects[index];
}

// An index outside the table gives 0, which is black.
COLORREF GetSysColor(int index)
{
    return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= kSysColorCount)
        return nullptr;
    // One brush per system colour is built on the first valid call, and the static initialisation
    // runs once even with concurrent callers. The brushes are marked stock, so DeleteObject on
    // them answers TRUE and frees nothing.
    static GdiObject** brushes = [] {
        auto** b = new GdiObject*[kSysColorCount];
        for (int i = 0; i < kSysColorCount; ++i) {
            b[i] = MakeStockBrush(BS_SOLID, kSysColors[i]);
            Register(b[i]);
        }
        return b;
    }();
    return brushes[index];
}

// ---- Creation and deletion -----------------------------------------------------------------------

BOOL DeleteObject(HGDIOBJ obj)
{
    // An unregistered or already freed handle is refused without being dereferenced.
    if (!IsObject(obj))
        return FALSE;
    if (obj->stock)
        return TRUE;
    // Deleting an object that is still selected into a DC only marks it; Release frees it on the
    // last deselection.
    if (obj->refs > 0) {
        obj->deletePending = true;
        return TRUE;
    }
    FreeObject(obj);
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Flag bits outside PS_STYLE_MASK are dropped, and styles past PS_INSIDEFRAME give no pen.
    const int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME)
        return nullptr;
    auto* p = new GdiPen;
    p->style = s;
    // A negative width becomes 0.
    p->width = std::max(0, width);
    // The top byte of the colour is cleared, so only the red, green and blue bytes are stored.
    p->color = color & 0x00FFFFFF;
    Register(p);
    return p;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new GdiBrush;
    b->color = color & 0x00FFFFFF;
    Register(b);
    return b;
}

HFONT CreateFontIndirectA(const LOGFONTA* lf)
{
    if (!lf)
        return nullptr;
    auto* f = new GdiFont;
    f->lf = *lf;
    // The copied name is forced to end with a terminator even if the caller's array has none.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    Register(f);
    return f;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face)
{
    // The zeroed LOGFONTA keeps the face name terminated after strncpy, and a null face leaves the
    // name empty.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HFONT CreatePointFontA(int pointSize10, LPCSTR face)
{
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Tenths of a point at 96 pixels per inch, rounded as MulDiv rounds.
    lf.lfHeight = -static_cast<LONG>(std::lround(pointSize10 * 96.0 / 720.0));
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    (void)hdc; // every bitmap is 32-bit colour, whatever the DC holds
    // The product is computed in 64 bits so that large sizes cannot overflow. More than 1 << 28
    // pixels, about 1 GiB at 4 bytes each, is refused, as are negative sizes.
    if (width < 0 || height < 0 || (qint64)width * height > (qint64)1 << 28)
        return nullptr;
    auto* b = new GdiBitmap;
    // Zero dimensions are raised to 1 so the QImage is not null; a null result means the
    // allocation failed.
    b->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    b->image.fill(Qt::black);
    // A size such as 0 x 100 first makes a 1 x 100 image, which is then cut down to 1 x 1.
    if (width == 0 || height == 0)
        b->image = b->image.copy(0, 0, 1, 1); // GDI answers a zero size with a 1 x 1 bitmap
    Register(b);
    return b;
}

// ---- Object descriptions -------------------------------------------------------------------------

int GetObjectA(HGDIOBJ obj, int size, LPVOID out)
{
    if (!IsObject(obj))
        return 0;
    // With no buffer, put answers the size needed. Otherwise it copies min(size, need) bytes and
    // answers that count, or 0 when size is zero or negative.
    auto put = [&](const void* data, int need) {
        if (!out)
            return need;
        const int n = std::min(size, need);
        if (n <= 0)
            return 0;
        std::memcpy(out, data, std::size_t(n));
        return n;
    };
    switch (obj->kind) {
    case GdiObject::Kind::Pen: {
        auto* p = static_cast<GdiPen*>(obj);
        // The pen width goes in the x member of lopnWidth; the y member is 0.
        LOGPEN lp{UINT(p->style), {p->width, 0}, p->color};
        return put(&lp, sizeof lp);
    }
    case GdiObject::Kind::Brush: {
        auto* b = static_cast<GdiBrush*>(obj);
        // Brushes carry no hatch, so lbHatch is 0.
        LOGBRUSH lb{b->style, b->color, 0};
        return put(&lb, sizeof lb);
    }
    case GdiObject::Kind::Font:
        return put(&static_cast<GdiFont*>(obj)->lf, sizeof(LOGFONTA));
    case GdiObject::Kind::Bitmap: {
        auto* b = static_cast<GdiBitmap*>(obj);
        BITMAP bm{};
        bm.bmWidth = b->image.width();
        bm.bmHeight = b->image.height();
        // Rows are 4 bytes per pixel with no padding, matching the 32-bit formats.
        bm.bmWidthBytes = b->image.width() * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        return put(&bm, sizeof bm);
    }
    // Regions have no description here and answer 0, as an invalid handle does.
    case GdiObject::Kind::Region:
        return 0;
    }
    return 0;
}
