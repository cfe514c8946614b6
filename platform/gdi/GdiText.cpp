// Text output and measurement on the DC's font, colours and background mode. Strings are UTF-8.
#include "platform/gdi/GdiPrivate.h"

#include <QFontMetrics>
#include <QStaticText>
#include <algorithm>
#include <climits>
#include <vector>

using namespace gdi::detail;

namespace {

QString Text(LPCSTR text, int count)
{
    if (!text)
        return QString();
    return count < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, count);
}

int QtFlags(UINT format)
{
    int f = 0;
    if (format & DT_RIGHT)
        f |= Qt::AlignRight;
    else if (format & DT_CENTER)
        f |= Qt::AlignHCenter;
    else
        f |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        if (format & DT_BOTTOM)
            f |= Qt::AlignBottom;
        else if (format & DT_VCENTER)
            f |= Qt::AlignVCenter;
        else
            f |= Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            f |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS)
        f |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        f |= Qt::TextDontClip;
    if (!(format & DT_NOPREFIX))
        f |= (format & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    return f;
}

// The text as shown: "&x" shows x (underlined by the drawing), "&&" shows one "&".
QString WithoutPrefixes(const QString& s, UINT format)
{
    if (format & DT_NOPREFIX)
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size())
            ++i;
        else if (s[i] == QLatin1Char('&'))
            continue;
        out += s[i];
    }
    return out;
}

// Shortens a line that does not fit, with "...": at the end, or in the middle for paths.
QString Elide(const QFontMetrics& fm, const QString& s, UINT format, int width)
{
    if (!(format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)))
        return s;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
        return s;
    const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    return fm.elidedText(s, mode, std::max(0, width));
}

void DrawLine(HDC dc, QPainter* p, const QFont& font, const QPoint& topLeft, const QString& s, bool opaque)
{
    const QFontMetrics fm(font);
    if (opaque)
        p->fillRect(QRect(topLeft, QSize(fm.horizontalAdvance(s), fm.height())), Color(dc->st.bkColor));
    p->setFont(font);
    p->setPen(Color(dc->st.textColor));
    p->drawText(QPoint(topLeft.x(), topLeft.y() + fm.ascent()), s);
    p->setPen(Qt::NoPen);
}

// Where a text drawn into a rectangle goes: its line box (what DrawText reports) and, for a text
// on one line, the pixels its glyphs can touch. Laying a text out costs far more than drawing it,
// and the same few labels are drawn again and again (a graph's repaint repaints the labels lying
// over its edge), so the last layouts are kept.
struct TextPlace
{
    QFont font;
    QString text;
    int flags;
    QRect rect;
    QRect box;
    QRect ink; // null when the text may take more than one line: then it is never known to miss
    // A plain line that the drawing would not clip: its glyphs, shaped once, and the exact corner
    // of the line box the rectangle drawing puts them at. Shaping is most of a line's cost.
    bool shapedOnce = false;
    QStaticText shaped;
    QPointF at;
};

// One line of plain characters: no line or paragraph break, no tab, no control character and no
// "&" that a mnemonic flag would act on.
bool PlainLine(const QString& s)
{
    for (QChar c : s) {
        if (c.unicode() < 0x20 || c == QLatin1Char('&') || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

const TextPlace& PlaceOf(QPainter* p, const QFont& font, const QString& s, int flags, const QRect& dr)
{
    static std::vector<TextPlace> places;
    for (const TextPlace& t : places)
        if (t.flags == flags && t.rect == dr && t.text == s && t.font == font)
            return t;
    // Enough for every text of the main window and its open windows: the window's full repaint
    // must not push out the labels repainted between.
    constexpr size_t kKept = 256;
    if (places.size() >= kKept)
        places.erase(places.begin());
    TextPlace t{font, s, flags, dr, p->boundingRect(dr, flags, s), QRect()};
    if (!(flags & Qt::TextDontClip) && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\t')) &&
        p->fontMetrics().horizontalAdvance(s) <= dr.width()) {
        // One line: its glyphs' own bounds on the baseline, a pixel wider for smoothing, within the
        // rectangle the drawing is clipped to.
        const QFontMetrics line = p->fontMetrics();
        const QRect glyphs = line.tightBoundingRect(s).adjusted(-2, -2, 2, 2);
        t.ink = glyphs.translated(t.box.left(), t.box.top() + line.ascent()).united(t.box).intersected(dr);
    }
    // Word wrapping leaves a line that fits as it is (spaces at its ends aside).
    const bool oneLine = !(flags & Qt::TextWordWrap) ||
                         (s == s.trimmed() && p->fontMetrics().horizontalAdvance(s) <= dr.width());
    if (oneLine && !(flags & Qt::TextJustificationForced) && PlainLine(s)) { // no tab to expand
        const QRectF exact = p->boundingRect(QRectF(dr), flags, s);
        if ((flags & Qt::TextDontClip) || QRectF(dr).contains(exact)) {
            t.shapedOnce = true;
            t.shaped.setTextFormat(Qt::PlainText);
            t.shaped.setText(s);
            t.shaped.prepare(p->transform(), font);
            t.at = exact.topLeft();
        }
    }
    places.push_back(std::move(t));
    return places.back();
}

} // namespace

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    if (!IsDc(dc) || !text || !rect)
        return 0;
    const QFont& font = FontOfObject(dc->st.font);
    const QFontMetrics fm(font);
    const QRect dr = ToDevice(dc, *rect);
    const int flags = QtFlags(format);
    const QString s = Elide(fm, Text(text, count), format, dr.width());

    if (format & DT_CALCRECT) {
        const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
        QSize size;
        if (!wrap && ((format & DT_SINGLELINE) || !s.contains(QLatin1Char('\n')))) {
            // One line: the text's advance and the font's cell height, as GetTextExtentPoint32 measures.
            size = QSize(fm.horizontalAdvance(WithoutPrefixes(s, format)), fm.height());
        } else {
            const QRect probe(0, 0, wrap ? std::max(1, dr.width()) : INT_MAX / 4, INT_MAX / 4);
            const int align = Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom;
            size = s.isEmpty() ? QSize(0, fm.height()) : fm.boundingRect(probe, flags & ~align, s).size();
        }
        const QPoint br = ToLogical(dc, dr.left() + size.width(), dr.top() + size.height());
        rect->right = br.x();
        rect->bottom = br.y();
        return rect->bottom - rect->top;
    }
    if (s.isEmpty())
        return 0;
    QPainter* p = Painter(dc);
    if (!p)
        return 0;
    p->setFont(font);
    const TextPlace& place = PlaceOf(p, font, s, flags, dr);
    const QRect br = place.box;
    // A repaint of an area the text does not reach (the label's edge over a graph) draws nothing.
    const bool missed = dc->kind == GdiDc::Kind::Painter && dc->baseTransform.isIdentity() &&
                        !place.ink.isNull() && !place.ink.intersects(dc->bounds) &&
                        (dc->st.bkMode != OPAQUE || !br.intersected(dr).intersects(dc->bounds));
    if (missed) {
        if (format & (DT_VCENTER | DT_BOTTOM))
            return br.top() + br.height() - dr.top();
        return br.height();
    }
    if (dc->st.bkMode == OPAQUE)
        p->fillRect((format & DT_NOCLIP) ? br : br.intersected(dr), Color(dc->st.bkColor));
    p->setPen(Color(dc->st.textColor));
    if (place.shapedOnce)
        p->drawStaticText(place.at, place.shaped);
    else
        p->drawText(dr, flags, s);
    p->setPen(Qt::NoPen);
    if (format & (DT_VCENTER | DT_BOTTOM))
        return br.top() + br.height() - dr.top();
    return br.height();
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    if (!IsDc(dc) || !text)
        return FALSE;
    const QString s = Text(text, count);
    if (s.isEmpty())
        return TRUE;
    // The text's cell has its top-left at (x, y), the default alignment.
    if (QPainter* p = Painter(dc))
        DrawLine(dc, p, FontOfObject(dc->st.font), ToDevice(dc, x, y), s, dc->st.bkMode == OPAQUE);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    if (!IsDc(dc) || !size || (!text && count > 0))
        return FALSE;
    const QFontMetrics fm(FontOfObject(dc->st.font));
    const QString s = Text(text, count);
    *size = SIZE{fm.horizontalAdvance(s), fm.height()};
    return TRUE;
}
