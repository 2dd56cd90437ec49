/*
 * Paints three small capture displays: a text box, a level bar and a line of rotating messages.
 * Setters store a value and ask for a repaint, and paintEvent() draws from what is stored. The
 * messages share one looping animation of fade-in, pause and fade-out: m_queue holds those to
 * show, m_current the one on view, and m_remove marks that one for removal. Normally the next
 * message takes over at the end of a fade-out; a lone message is held paused instead of blinking.
 */
#include "SidebarCaptureDisplays.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPauseAnimation>
#include <QPropertyAnimation>

#include <cmath>

namespace {

const SwitcherPixmap& pixmap(int which)
{
    static const SwitcherPixmap images[] = {
        SwitcherPixmap(QStringLiteral(":/Sidebar_Capture_VU_Gutter.png")),
        SwitcherPixmap(QStringLiteral(":/Sidebar_Capture_VU_Meter.png")),
        SwitcherPixmap(QStringLiteral(":/Sidebar_Capture_Clip_Indicator_Off.png")),
        SwitcherPixmap(QStringLiteral(":/Sidebar_Capture_Clip_Indicator_Active.png")),
    };
    return images[which];
}

void fillRounded(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath path;
    path.addRoundedRect(r, 5, 5);
    p.fillPath(path, c);
}

} // namespace

SidebarWidgetCaptureTimeCode::SidebarWidgetCaptureTimeCode(QWidget* parent) : QWidget(parent) { setFixedSize(165, 36); }

void SidebarWidgetCaptureTimeCode::setText(const QString& text)
{
    m_text = text;
    update();
}

void SidebarWidgetCaptureTimeCode::setBorder(bool border)
{
    m_border = border;
    update();
}

void SidebarWidgetCaptureTimeCode::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRect r = rect();
    // The red shape fills the whole widget and the dark one is laid 2 pixels inside it, which
    // leaves the rim.
    if (m_border) {
        QColor red(Qt::red);
        red.setAlphaF(0.4);
        fillRounded(p, r, red);
        r.adjust(2, 2, -2, -2);
    }
    fillRounded(p, r, ColourPalette::kBlack3);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (!m_text.isEmpty()) {
        static const SwitcherFont font(1, 1, false);
        p.setFont(font);
        p.setPen(ColourPalette::kSmokeGrey);
        p.drawText(r, Qt::AlignCenter, m_text);
    }
}

SidebarWidgetCaptureVULevel::SidebarWidgetCaptureVULevel(QWidget* parent) : QWidget(parent) { setFixedSize(263, 6); }

void SidebarWidgetCaptureVULevel::setLevel(double level)
{
    // NaN equals nothing, itself included, so it is stored and repainted on each call. m_repaints
    // counts accepted levels, not paint events, which Qt may merge.
    if (level == m_level && !std::isnan(level))
        return;
    m_level = level;
    ++m_repaints;
    update();
}

void SidebarWidgetCaptureVULevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, pixmap(0));
    // NaN is drawn as an empty bar; converting it to int below would be undefined. The picture is
    // cut, not scaled: if it were 240 wide, level 50 would show its left 120 pixels and level 130
    // all 240.
    const double v = std::isnan(m_level) ? 0.0 : qBound(0.0, m_level, 100.0);
    const int w = int(std::floor(v / 100.0 * pixmap(1).logicalWidth()));
    p.setClipRect(QRect(0, 0, w, height()));
    p.drawPixmap(0, 0, pixmap(1));
    p.setClipping(false);
    const int left = width() - pixmap(2).logicalWidth();
    p.drawPixmap(left, 0, pixmap(2));
    // Tests the unbounded level: 100 fills the bar without lighting the indicator, 100.5 lights
    // it, and NaN does not.
    if (m_level > 100)
        p.drawPixmap(left, 0, pixmap(3));
}

SidebarWidgetCaptureAnimatedMessages::SidebarWidgetCaptureAnimatedMessages(QWidget* parent, const QStringList& messages)
    : QWidget(parent), m_animation(new QSequentialAnimationGroup(this))
{
    setupMessages(messages);
    m_animation->setLoopCount(-1);
    auto* in = new QPropertyAnimation(this, "fade", m_animation);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    in->setDuration(kFadeMs);
    m_animation->addAnimation(in);
    auto* pause = m_animation->addPause(kShownMs);
    connect(pause, &QAbstractAnimation::finished, this, &SidebarWidgetCaptureAnimatedMessages::messageShownPauseFinished);
    auto* out = new QPropertyAnimation(this, "fade", m_animation);
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    out->setDuration(kFadeMs);
    m_animation->addAnimation(out);
    connect(out, &QAbstractAnimation::finished, this, &SidebarWidgetCaptureAnimatedMessages::fadeOutAnimationFinished);
}

QFont SidebarWidgetCaptureAnimatedMessages::messageFont()
{
    static const SwitcherFont font(9, 1, false);
    return font;
}

QPixmap SidebarWidgetCaptureAnimatedMessages::picture(const QString& text)
{
    const QFont font = messageFont();
    // Empty text has no width, and a pixmap without area cannot be painted on; hence at least 1 by
    // 1.
    QPixmap picture(QFontMetrics(font).size(Qt::TextSingleLine, text).expandedTo(QSize(1, 1)));
    picture.fill(ColourPalette::kMistGrey);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(QColor(Qt::red));
    p.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

void SidebarWidgetCaptureAnimatedMessages::setupMessages(const QStringList& messages)
{
    m_texts = messages;
    for (const QString& text : messages)
        m_pictures.append(picture(text));
}

void SidebarWidgetCaptureAnimatedMessages::setMessageText(int messageIndex, const QString& text)
{
    if (messageIndex < 0 || messageIndex >= m_pictures.size() || m_texts.at(messageIndex) == text)
        return;
    m_texts[messageIndex] = text;
    m_pictures[messageIndex] = picture(text);
    if (messageIndex == m_current)
        update();
}

void SidebarWidgetCaptureAnimatedMessages::setCurrentMessageIndex(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    update();
}

// A message already on view just has its pending removal cancelled. Another joins the end of the
// queue, once, and waits for its turn unless it is alone there. With message 0 held and 2
// requested, the queue is 0, 2, and the resume below lets 0 fade out so that 2 can follow.
void SidebarWidgetCaptureAnimatedMessages::showMessage(int messageIndex)
{
    if (messageIndex < 0 || messageIndex >= m_pictures.size())
        return;
    if (messageIndex == m_current) {
        m_remove = false;
    } else {
        if (m_queue.contains(messageIndex))
            return;
        m_queue.append(messageIndex);
        if (m_queue.size() == 1)
            setCurrentMessageIndex(messageIndex);
    }
    if (m_animation->state() == QAbstractAnimation::Paused)
        m_animation->resume();
    else if (m_animation->state() == QAbstractAnimation::Stopped)
        m_animation->start();
}

// A waiting message simply leaves the queue. The one on view stays queued until its fade-out ends,
// where fadeOutAnimationFinished() takes it out.
void SidebarWidgetCaptureAnimatedMessages::hideMessage(int messageIndex)
{
    if (messageIndex < 0 || messageIndex >= m_pictures.size() || !m_queue.contains(messageIndex))
        return;
    if (messageIndex != m_current) {
        m_queue.removeAll(messageIndex);
        return;
    }
    // Set before the jump: should that end the pause, messageShownPauseFinished() must not hold
    // the message again.
    m_remove = true;
    const int fadeOutAt = kFadeMs + kShownMs;
    if (m_animation->currentLoopTime() < fadeOutAt) {
        if (m_animation->state() == QAbstractAnimation::Running)
            m_animation->pause();
        // setCurrentTime() counts over all loops. If a fade took 100 and the pause 1000, one loop
        // would last 1200, and the jump in loop 2 would go to 2 * 1200 + 1100 = 3500.
        m_animation->setCurrentTime(m_animation->currentLoop() * m_animation->duration() + fadeOutAt);
    }
    if (m_animation->state() == QAbstractAnimation::Paused)
        m_animation->resume();
}

void SidebarWidgetCaptureAnimatedMessages::hideAllMessages()
{
    for (int i = 0; i < m_pictures.size(); ++i)
        hideMessage(i);
}

void SidebarWidgetCaptureAnimatedMessages::messageShownPauseFinished()
{
    if (m_queue.size() == 1 && !m_remove) {
        m_animation->pause();
        // The group reports the pause's end while it already steps into the fade-out: once that
        // step is done, hold at the fade-out's start, fully shown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // showMessage() or hideMessage() may have resumed the group before this queued
                // call ran; the fade-out must then go on.
                if (m_animation->state() != QAbstractAnimation::Paused)
                    return;
                m_animation->setCurrentTime(m_animation->currentLoop() * m_animation->duration() + kFadeMs
                                            + kShownMs);
                setFade(1.0);
            },
            Qt::QueuedConnection);
    }
}

void SidebarWidgetCaptureAnimatedMessages::fadeOutAnimationFinished()
{
    int position = m_queue.indexOf(m_current);
    // With queue 0, 2, 5 and message 2 on view, the next is position 2, message 5. If 2 is
    // removed, 5 moves up to position 1, so the position must not be raised. Past the end it wraps
    // to 0, which brings a lone message back to itself.
    if (m_remove) {
        if (position >= 0)
            m_queue.removeAt(position);
        m_remove = false;
    } else {
        ++position;
    }
    if (position < 0 || position >= m_queue.size())
        position = 0;
    if (m_queue.isEmpty()) {
        // With no message on view paintEvent() draws nothing, and the next showMessage() finds the
        // group stopped and starts it again.
        setCurrentMessageIndex(-1);
        m_animation->stop();
        return;
    }
    setCurrentMessageIndex(m_queue.at(position));
}

void SidebarWidgetCaptureAnimatedMessages::setFade(double percent)
{
    const double x = std::isnan(percent) ? percent : qBound(0.0, percent, 1.0);
    if (x == m_fade && !std::isnan(x))
        return;
    m_fade = x;
    update();
}

void SidebarWidgetCaptureAnimatedMessages::paintEvent(QPaintEvent*)
{
    if (m_current < 0 || m_current >= m_pictures.size())
        return;
    const QPixmap& picture = m_pictures.at(m_current);
    QPainter p(this);
    p.setOpacity(std::isnan(m_fade) ? 0.0 : m_fade);
    // Puts the middle pixel of the picture on that of the widget: widths 9 and 4 give 4 - 1 = 3. A
    // picture much wider than the widget gets a negative offset and is cut on both sides.
    const int left = (width() - 1) / 2 - (picture.width() - 1) / 2;
    const int top = (height() - 1) / 2 - (picture.height() - 1) / 2;
    p.drawPixmap(left, top, picture);
}
