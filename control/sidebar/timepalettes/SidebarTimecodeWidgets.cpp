/*
 * Draws times in digit cells of equal width, so the text does not shift as its digits change. The
 * constructors measure the cells and centre the row once, and the paint events reuse those
 * numbers. The duration display counts on the same stored fields that set() fills, so a reported
 * time and a local count can be mixed freely. The edit field keeps the raw typed digits and
 * derives the six positions from them whenever it is read, checked or painted. Its set() signal
 * carries no time; the receiver fetches it with get().
 */
#include "SidebarTimecodeWidgets.h"

#include "ColourPalette.h"
#include "SwitcherPainter.h"
#include "VynNativeKeys.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace SidebarWidgets {

void getMonoBoundingRectForTimecodeCharacters(const QFont& font, int& charWidth, int& charHeight, int& colonWidth)
{
    static const QStringList decimals = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                         QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                         QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                         QStringLiteral("9"), QStringLiteral(";")};
    const QFontMetrics metrics(font);
    charWidth = 0;
    charHeight = 0;
    // The widest and the tallest character set the cell for all digits. Since ";" is measured too,
    // the row height also covers its descender.
    for (const QString& d : decimals) {
        const QRect r = metrics.boundingRect(d);
        charWidth = std::max(charWidth, r.width());
        charHeight = std::max(charHeight, r.height());
    }
    colonWidth = metrics.boundingRect(QStringLiteral(":")).width();
}

} // namespace SidebarWidgets

namespace {

// The remainder keeps the text at exactly two characters: 7 gives "07" and 123 gives "23".
QString pairText(unsigned value) { return QStringLiteral("%1").arg(value % 100, 2, 10, QLatin1Char('0')); }

} // namespace

// ---- SidebarWidgetTimecode ----------------------------------------------------------------------

SidebarWidgetTimecode::SidebarWidgetTimecode(const QSize& size, const SwitcherFont& font, bool showFrames,
                                             QWidget* parent)
    : QWidget(parent), m_size(size), m_font(font), m_showFrames(showFrames), m_textColour(ColourPalette::kBonesGrey)
{
    setFixedSize(size);
    SidebarWidgets::getMonoBoundingRectForTimecodeCharacters(m_font, m_charWidth, m_charHeight, m_colonWidth);
    const int n = showFrames ? 8 : 6;
    const int s = showFrames ? 3 : 2;
    // Centres the whole row: eight digits and three separators with frames, six and two without.
    // For a width of 119, digits 10 wide and a colon 4 wide, the row takes 60 + 2 * 8 = 76, and
    // the offset is 43 / 2 = 21.
    m_xOffset = (size.width() - n * m_charWidth - s * (m_colonWidth + 2 * kColonMarginSize)) / 2;
    m_yOffset = (size.height() - m_charHeight) / 2;
}

void SidebarWidgetTimecode::set(int hours, int minutes, int seconds, int frames)
{
    // Compared before the fields are overwritten, and after the same narrowing to eight bits.
    // Without frames on display, a call that changes only the frame number causes no repaint.
    const bool changed = uint8_t(hours) != m_hours || uint8_t(minutes) != m_minutes || uint8_t(seconds) != m_seconds;
    m_hours = uint8_t(hours);
    m_minutes = uint8_t(minutes);
    m_seconds = uint8_t(seconds);
    m_frames = uint8_t(frames);
    if (m_showFrames || changed)
        update();
}

void SidebarWidgetTimecode::setDropFrame(bool dropFrame)
{
    m_dropFrame = dropFrame;
    // The flag changes just the separator before the frames, so there is nothing to redraw when
    // frames are hidden.
    if (m_showFrames)
        update();
}

QString SidebarWidgetTimecode::displayText() const
{
    QString text = pairText(m_hours) + QLatin1Char(':') + pairText(m_minutes) + QLatin1Char(':') + pairText(m_seconds);
    if (m_showFrames)
        text += QLatin1Char(m_dropFrame ? ';' : ':') + pairText(m_frames);
    return text;
}

void SidebarWidgetTimecode::paintEvent(QPaintEvent*)
{
    ++m_paints;
    SwitcherPainter p(this);
    p.setPen(m_textColour);
    p->setFont(m_font);
    const int w = m_charWidth;
    const int h = m_charHeight;
    const int g = m_colonWidth + 2 * kColonMarginSize;
    const uint8_t values[4] = {m_hours, m_minutes, m_seconds, m_frames};
    const int last = m_showFrames ? 3 : 2;
    for (int i = 0; i <= last; ++i) {
        const QString text = pairText(values[i]);
        // One group is two digits plus a separator with its margins. With w = 10 and a colon 4
        // wide, the groups start at 0, 28 and 56 from the offset.
        const int x = m_xOffset + i * (g + 2 * w);
        p->drawText(QRect(x, m_yOffset, w, h), Qt::AlignCenter, text.mid(0, 1));
        p->drawText(QRect(x + w, m_yOffset, w, h), Qt::AlignCenter, text.mid(1, 1));
        if (i < last) {
            // Index 2 is the separator between seconds and frames; it is reached only when frames
            // are shown.
            const QString sep = (i == 2 && m_dropFrame) ? QStringLiteral(";") : QStringLiteral(":");
            p->drawText(QRect(m_xOffset + 2 * w + i * (g + 2 * w) + kColonMarginSize, m_yOffset, m_colonWidth, h),
                        Qt::AlignCenter, sep);
        }
    }
}

// ---- SidebarWidgetDuration ----------------------------------------------------------------------

SidebarWidgetDuration::SidebarWidgetDuration(QWidget* parent)
    : SidebarWidgetTimecode(QSize(119, 30), SwitcherFont(3, 1, false), false, parent)
{
}

SidebarWidgetDuration::SidebarWidgetDuration(const QSize& size, const SwitcherFont& font, QWidget* parent)
    : SidebarWidgetTimecode(size, font, false, parent)
{
}

void SidebarWidgetDuration::setLoopAt(unsigned char hours, unsigned char minutes, unsigned char seconds)
{
    // The minimum of 1 keeps the modulo in increment() from dividing by zero. A loop of 24, 0, 0
    // is 86400 seconds, so 23:59:59 is followed by 00:00:00.
    m_loopAt = std::max(1, hours * 3600 + minutes * 60 + seconds);
}

void SidebarWidgetDuration::increment(int seconds)
{
    const int64_t shown = int64_t(m_hours) * 3600 + m_minutes * 60 + m_seconds;
    int64_t t = (shown + seconds) % m_loopAt;
    // In C++ the remainder of a negative number is negative, so 0 - 1 stays -1 and is raised to 0
    // here. Counting down therefore rests at zero, while counting up wraps.
    t = std::min<int64_t>(m_loopAt, std::max<int64_t>(0, t));
    m_hours = uint8_t(t / 3600);
    m_minutes = uint8_t((t / 60) % 60);
    m_seconds = uint8_t(t % 60);
    update();
}

// ---- SidebarWidgetTimecodeEdit ------------------------------------------------------------------

SidebarWidgetTimecodeEdit::SidebarWidgetTimecodeEdit(QWidget* parent, bool showFrames)
    : QWidget(parent), m_showFrames(showFrames), m_font(SwitcherFont(9, 1, false))
{
    setFixedSize(91, 25);
    setFocusPolicy(Qt::ClickFocus);
    setProperty(kVynTakesTextProperty, true); // digits typed here are no shortcuts
    SidebarWidgets::getMonoBoundingRectForTimecodeCharacters(m_font, m_charWidth, m_charHeight, m_colonWidth);
    const int n = showFrames ? 8 : 6;
    const int s = showFrames ? 3 : 2;
    // The 91 and 25 repeat the fixed size set above and must change together with it.
    m_xOffset = (91 - n * m_charWidth - s * (m_colonWidth + 2 * kColonMarginSize)) / 2;
    m_yOffset = (25 - m_charHeight) / 2;
}

void SidebarWidgetTimecodeEdit::reset()
{
    m_count = 0;
    std::fill(std::begin(m_digits), std::end(m_digits), uint8_t(0));
    update();
}

void SidebarWidgetTimecodeEdit::setFrom(unsigned char hours, unsigned char minutes, unsigned char seconds)
{
    m_count = 0;
    std::fill(std::begin(m_digits), std::end(m_digits), uint8_t(0));
    // Packs the time into one decimal number so that leading zeros vanish and the result looks as
    // if it had been typed. 00:05:30 becomes 530, stored as three digits; 00:00:00 stores none.
    // The remainders limit the number to six digits.
    const unsigned value = unsigned(hours % 100) * 10000u + unsigned(minutes % 100) * 100u + unsigned(seconds % 100);
    if (value != 0) {
        const QByteArray text = QByteArray::number(value);
        for (char c : text)
            if (m_count < 6)
                m_digits[m_count++] = uint8_t(c - '0');
    }
    update();
}

void SidebarWidgetTimecodeEdit::positions(uint8_t out[6]) const
{
    std::fill(out, out + 6, uint8_t(0));
    // Digits enter from the right as on a calculator: 5, 3, 0 land in the last three places and
    // read 00:05:30.
    for (int i = 0; i < m_count; ++i)
        out[6 - m_count + i] = m_digits[i];
}

bool SidebarWidgetTimecodeEdit::get(unsigned char& hours, unsigned char& minutes, unsigned char& seconds,
                                    unsigned char& frames) const
{
    uint8_t p[6];
    positions(p);
    // The three values are written even when the result is false. Nothing is carried over: typing
    // 9, 0 gives 90 seconds, which is invalid and not 1:30.
    hours = uint8_t(p[0] * 10 + p[1]);
    minutes = uint8_t(p[2] * 10 + p[3]);
    seconds = uint8_t(p[4] * 10 + p[5]);
    frames = 0;
    return hours <= 23 && minutes < 60 && seconds < 60;
}

bool SidebarWidgetTimecodeEdit::isValid() const
{
    unsigned char h, m, s, f;
    return get(h, m, s, f);
}

QString SidebarWidgetTimecodeEdit::displayText() const
{
    uint8_t p[6];
    positions(p);
    QString text;
    for (int i = 0; i < 6; ++i) {
        text += QChar('0' + p[i]);
        if (i == 1 || i == 3)
            text += QLatin1Char(':');
    }
    if (m_showFrames)
        text += QLatin1Char(m_dropFrame ? ';' : ':') + QStringLiteral("00");
    return text;
}

void SidebarWidgetTimecodeEdit::setDropFrame(bool dropFrame)
{
    m_dropFrame = dropFrame;
    update();
}

void SidebarWidgetTimecodeEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled()) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // A seventh digit is dropped, but the key still counts as handled.
        if (m_count < 6)
            m_digits[m_count++] = uint8_t(key - Qt::Key_0);
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Both keys remove the last typed digit, so the remaining ones move one place to the
        // right.
        if (m_count > 0)
            m_digits[--m_count] = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Emitted for an invalid entry as well; the receiver has to check the result of get().
        emit set();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    update();
}

void SidebarWidgetTimecodeEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!isEnabled())
        return;
    m_focused = true;
    update();
}

void SidebarWidgetTimecodeEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_focused = false;
    update();
    // With this option, leaving the field commits the entry just as Return does.
    if (m_onLostFocus)
        emit set();
}

void SidebarWidgetTimecodeEdit::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p->setRenderHint(QPainter::Antialiasing, true);
    const bool enabled = isEnabled();
    const double alpha = enabled ? 1.0 : 0.6;
    QColor outline = (m_focused && enabled) ? ColourPalette::kDawnOrange : ColourPalette::kHurricaneGrey;
    QColor fill = ColourPalette::kAsphaltGrey;
    outline.setAlphaF(alpha);
    fill.setAlphaF(alpha);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRectHQ(rect(), 4, 4, Qt::AbsoluteSize);
    p.setBrush(Qt::NoBrush);

    QColor pen = enabled ? ColourPalette::kBonesGrey : ColourPalette::kSmokeGrey;
    p->setFont(m_font);
    const int w = m_charWidth;
    const int h = m_charHeight;
    const int g = m_colonWidth + 2 * kColonMarginSize;
    const int n = m_showFrames ? 8 : 6;
    // Errors are marked after the focus has left, because a valid entry can pass through invalid
    // stages: typing 700 for seven minutes first reads 70 seconds.
    const bool showInvalid = enabled && !m_focused && !isValid();
    uint8_t pos[6];
    positions(pos);
    for (int i = 0; i < n; ++i) {
        // The untyped leading zeros keep the normal colour, and the frame digits from index 6 on
        // never count as typed.
        const bool typed = i < 6 && i >= 6 - m_count;
        if (typed && showInvalid)
            pen = ColourPalette::kRed;
        p.setPen(QPen(pen, 1));
        // Digits are placed in pairs. Index 3 is the second digit of the second pair, one cell
        // plus one group from the offset.
        const int x = m_xOffset + w * (i % 2) + (i / 2) * (g + 2 * w);
        const QString digit = i < 6 ? QString(QChar('0' + pos[i])) : QStringLiteral("0");
        p->drawText(QRect(x, m_yOffset, w, h), Qt::AlignCenter, digit);
        // The pen carries over to the following separator and digits, so from the last second
        // digit on the fixed frames part is drawn grey.
        if (i >= 5)
            pen = ColourPalette::kSmokeGrey;
        if ((i % 2) == 1 && i <= (m_showFrames ? 5 : 3)) {
            p.setPen(QPen(pen, 1));
            const QString sep = (i == 5 && m_dropFrame) ? QStringLiteral(";") : QStringLiteral(":");
            p->drawText(QRect(m_xOffset + 2 * w + (i / 2) * (g + 2 * w) + kColonMarginSize, m_yOffset, m_colonWidth, h),
                        Qt::AlignCenter, sep);
        }
    }
}
