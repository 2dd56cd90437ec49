/*
 * Two renderings of one picture are made up front, and enter and leave events swap them while
 * showing or hiding a callout below the icon. The callout stacks a painted chevron on a text
 * bubble and takes its fixed size from its layout. The bubble measures its text with the font it
 * later paints with, so the two must change together.
 */
#include "RolloverIcon.h"

#include "CommonGui.h"
#include "SetupColourPalette.h"
#include "TightLayouts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
const char* const kCalloutPartStyle = "QWidget { background: transparent; border: none; }";
const int kBubbleWrapWidth = 212;
} // namespace

RolloverIcon::RolloverIcon(QPixmap const& picture, QString const& text, QWidget* parent, QWidget* calloutParent)
    : QLabel(parent),
      m_idle(CommonGui::createTransparentIcon(picture, CommonGui::Opacity30)),
      m_highlighted(CommonGui::createTransparentIcon(picture, CommonGui::Opacity100)),
      m_text(text),
      m_callout(new RolloverIconCallout(text, calloutParent))
{
    m_callout->hide();
    setPixmap(m_idle);
    setFixedSize(m_idle.size());
    setMouseTracking(true);
}

// A callout with a parent is left to that parent; one without is deleted here through the event
// loop. The guarded pointer is null if the callout has already gone, hence the checks before each
// use.
RolloverIcon::~RolloverIcon()
{
    if (m_callout && !m_callout->parent())
        m_callout->deleteLater();
}

void RolloverIcon::hidePopup()
{
    setPixmap(m_idle);
    if (m_callout)
        m_callout->hide();
}

void RolloverIcon::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    setPixmap(m_highlighted);
    if (!m_callout)
        return;
    // Centres the callout under the icon with a 4-pixel gap: a 24-pixel icon and a 100-pixel
    // callout give x = 12 - 50 = -38. The callout is a window, so the point is mapped to screen
    // coordinates.
    const QPoint local(width() / 2 - m_callout->width() / 2, height() + 4);
    m_callout->move(mapToGlobal(local));
    m_callout->show();
}

void RolloverIcon::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    hidePopup();
}

RolloverIconCallout::RolloverIconCallout(QString const& text, QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new TightVBoxLayout(this);
    layout->addWidget(new RolloverIconCalloutChevron(nullptr), 0, Qt::AlignHCenter);
    layout->addWidget(new RolloverIconCalloutTextBubble(text, nullptr));
    // Adding the parts to the layout has given them this frame as parent, and their own sizes are
    // fixed, so the hint is final.
    setFixedSize(layout->sizeHint());
    setWindowFlags(Qt::FramelessWindowHint | Qt::ToolTip);
}

RolloverIconCallout::~RolloverIconCallout() = default;

RolloverIconCalloutChevron::RolloverIconCalloutChevron(QWidget*) : QWidget(nullptr)
{
    setFixedSize(11, 6);
    setStyleSheet(QString::fromLatin1(kCalloutPartStyle));
}

RolloverIconCalloutChevron::~RolloverIconCalloutChevron() = default;

void RolloverIconCalloutChevron::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ColourPalette::kNightskyGray);
    // An upward triangle filling the 11 by 6 widget, its base on the bottom edge where the bubble
    // starts.
    const QPoint points[] = {QPoint(0, 6), QPoint(6, 0), QPoint(11, 6)};
    p.drawPolygon(points, 3, Qt::OddEvenFill);
}

RolloverIconCalloutTextBubble::RolloverIconCalloutTextBubble(QString const& text, QWidget* parent)
    : QWidget(parent), m_text(text)
{
    setStyleSheet(QString::fromLatin1(kCalloutPartStyle));
    // Wraps at 212 pixels and keeps the height the text needs. The 8 pixels added below leave 4 on
    // each side: text measured at 100 by 17 gives a bubble of 108 by 25.
    const QRect measured = QFontMetrics(CommonGui::font(CommonGui::Regular13))
                               .boundingRect(QRect(0, 0, kBubbleWrapWidth, 0), Qt::TextWordWrap, m_text);
    setFixedSize(measured.width() + 8, measured.height() + 8);
}

RolloverIconCalloutTextBubble::~RolloverIconCalloutTextBubble() = default;

void RolloverIconCalloutTextBubble::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), 4, 4, Qt::AbsoluteSize);
    p.fillPath(path, ColourPalette::kNightskyGray);
    p.setPen(Qt::white);
    p.setFont(CommonGui::font(CommonGui::Regular13));
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
}
