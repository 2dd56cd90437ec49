/*
 * Draws media pool slots as graphics widgets and turns hover, delete presses and file drops into
 * signals carrying the slot index. The base item owns the thumbnail, progress circle and delete
 * button as child items and paints background, heading and name itself. Subclass constructors pass
 * the thumbnail's rectangle, options and drag payload through setUpPreview; stills and clips then
 * paint their own text after the base painting. Setters lay text out once and paint draws the
 * stored layout. Hover and delete permission meet in applyDeleteRule, which runs the button's
 * fade.
 */
#include "MediaPoolItems.h"

#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "MediaPixmaps.h"
#include "SwitcherFont.h"
#include "VynSwitcherMediaAPI.h"

#include <QFontMetrics>
#include <QGraphicsSceneDragDropEvent>
#include <QLocale>
#include <QPainter>

namespace {

constexpr double kHeadingBand = 28;
// Must stay the sum of the two bands, 28 + 26: some positions count down from the heading band,
// others up from the bottom edge.
constexpr double kBands = 54; // heading band above the background, name band below it
constexpr double kNameBand = 26;

// Plain format stops a name such as "<b>x</b>" from being taken for markup, which QStaticText
// otherwise detects by itself. Preparing with the drawing font makes size() right before the first
// paint, and the position methods rely on that.
QStaticText plainText(const QString& text, const QFont& font)
{
    QStaticText t;
    t.setTextFormat(Qt::PlainText);
    t.setText(text);
    t.prepare(QTransform(), font);
    return t;
}

// Loaded at the first call and then shared by the stills; a pixmap at namespace scope would be
// built before the application object exists.
const SwitcherPixmap& badgePixmap()
{
    static const SwitcherPixmap kBadge(QStringLiteral(":/Media_Number_placeholder.png"));
    return kBadge;
}

} // namespace

// --- MediaPoolItem -------------------------------------------------------------------------------

void MediaPoolItem::Preview::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    MediaDragInfo info;
    if (!MediaDragInfo::decode(event->mimeData(), info))
        return;
    // Files and folders only: pool and player payloads, and payloads that carry nothing, are refused.
    event->setAccepted(info.isValid() && !info.hasSource() && !info.urls().isEmpty());
}

QFont MediaPoolItem::headingFont()
{
    static const QFont kHeadingFont = SwitcherFont(9, 2, false);
    return kHeadingFont;
}

MediaPoolItem::MediaPoolItem(unsigned int index, const MediaImage& background)
    : QGraphicsWidget(nullptr),
      m_index(index),
      m_background(background),
      m_nameFont(SwitcherFont(9, 1, false)),
      m_nameWidth(background.logicalWidth())
{
    const int w = m_background.logicalWidth();
    const int h = m_background.logicalHeight();
    // The background's height plus both bands: a 160 x 90 background gives a 160 x 144 item. Both
    // policies are fixed, so a layout can't stretch it away from the painted positions.
    setPreferredSize(w, h + kBands);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(preferredSize());
    setAcceptHoverEvents(true);

    m_preview = new Preview(this);
    m_preview->setAcceptDrops(true);
    connect(m_preview, &MediaPreview::drop, this, &MediaPoolItem::onDrop);

    m_progress = new MediaProgress(this);
    // Centred on the background, not on the whole item, hence the heading band added to y. With a
    // 160 wide background and a 40 wide circle, x is 60.
    m_progress->setPos((w - m_progress->size().width()) / 2, (h - m_progress->size().height()) / 2 + kHeadingBand);

    m_deleteButton = new SwitcherGraphicsButton(this);
    m_deleteButton->setPixmap(SwitcherPixmap(QStringLiteral(":/Common_Button_Cancel.png")));
    m_deleteButton->setPressedPixmap(SwitcherPixmap(QStringLiteral(":/Common_Button_Cancel_Pressed.png")));
    m_deleteButton->setPos(preferredWidth() - 16, kHeadingBand);
    // Matches the initial m_hovered and m_deleteEnabled, both false; applyDeleteRule compares its
    // wish with this visibility.
    m_deleteButton->setVisible(false);
    connect(m_deleteButton, &SwitcherGraphicsButton::clicked, this, &MediaPoolItem::onDeletePressed);

    m_deleteAnimation = new QPropertyAnimation(m_deleteButton, "opacity", this);
    m_deleteAnimation->setDuration(100);
    m_deleteAnimation->setStartValue(0.0);
    m_deleteAnimation->setEndValue(1.0);
    connect(m_deleteAnimation, &QPropertyAnimation::finished, this, &MediaPoolItem::onDeleteAnimationFinished);
}

// The button and the animation are destroyed by the base destructors, after this body, so a
// running fade is halted while its target still exists. stop() does not emit finished.
MediaPoolItem::~MediaPoolItem() { m_deleteAnimation->stop(); }

void MediaPoolItem::setUpPreview(const QRectF& geometry, unsigned int options, const MediaDragInfo& payload)
{
    m_preview->setGeometry(geometry);
    m_preview->setOptions(options);
    m_preview->setDragInfo(payload);
    m_preview->setDragImage(m_background.forRatio(SwitcherImageNames::currentRatio()));
}

void MediaPoolItem::setNameBand(int width, int offset)
{
    // Has to precede the assignments: boundingRect is computed from both fields, and the scene
    // must drop the old rectangle first. A name already set keeps its old elision, so the band is
    // set before the name.
    prepareGeometryChange();
    m_nameWidth = width;
    m_nameOffset = offset;
}

// Going valid changes nothing here, as thumbnail and name come through their own setters. Going
// invalid empties the slot, including a progress circle still showing.
void MediaPoolItem::setValid(bool valid)
{
    if (valid)
        return;
    m_preview->setPreview(QImage());
    setName(QString());
    m_progress->hide();
}

void MediaPoolItem::setPreview(const QImage& image) { m_preview->setPreview(image); }

// Elided to the band before layout, so namePosition centres the shortened text and the full name
// is not kept.
void MediaPoolItem::setName(const QString& name)
{
    const QString elided = QFontMetrics(m_nameFont).elidedText(name, Qt::ElideRight, m_nameWidth);
    m_name = plainText(elided, m_nameFont);
    update();
}

// A negative value means that no transfer is shown; 0 still shows the circle, at its start.
void MediaPoolItem::setProgress(double progress)
{
    if (progress >= 0) {
        m_progress->setProgress(progress);
        m_progress->show();
    } else {
        m_progress->hide();
    }
}

void MediaPoolItem::setHeading(const QString& heading)
{
    m_heading = plainText(heading, headingFont());
    update();
}

void MediaPoolItem::setDeleteEnabled(bool enabled)
{
    m_deleteEnabled = enabled;
    applyDeleteRule();
}

void MediaPoolItem::applyDeleteRule()
{
    const bool wanted = m_deleteEnabled && m_hovered;
    if (wanted == m_deleteButton->isVisible())
        return;
    // One animation serves both directions. If the pointer leaves during the fade-in, start() does
    // nothing on the running animation and the opacity turns back from where it had got to.
    m_deleteAnimation->setDirection(wanted ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_deleteAnimation->start();
    // Shown after start(), which has already written the first opacity: 0 for a fade-in, so the
    // button doesn't flash at full strength.
    m_deleteButton->setVisible(true);
    // Disabled from the beginning of a fade-out, so a click on the vanishing button deletes
    // nothing.
    m_deleteButton->setEnabled(wanted);
}

void MediaPoolItem::onDeleteAnimationFinished()
{
    // Fading to 0 leaves the item visible to Qt, so it is hidden here; a finished fade-in leaves
    // it showing.
    if (m_deleteAnimation->direction() == QAbstractAnimation::Backward)
        m_deleteButton->setVisible(false);
}

void MediaPoolItem::onDeletePressed() { emit deletePressed(m_index); }

void MediaPoolItem::onDrop(MediaDragInfo& info)
{
    if (info.isValid() && !info.hasSource() && !info.urls().isEmpty()) {
        // Cleared before the signal, so that a message set by a directly connected receiver is not
        // wiped afterwards.
        m_preview->setMessage(QString());
        emit urlsDropped(m_index, info.urls());
    }
}

void MediaPoolItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverEnterEvent(event);
    m_hovered = true;
    applyDeleteRule();
}

void MediaPoolItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverLeaveEvent(event);
    m_hovered = false;
    applyDeleteRule();
}

// Centres the text in the name band and rests it on the item's bottom edge. With band width 135,
// offset 30 and a text 75 wide, x is (135 - 75) / 2 + 30 = 60.
QPointF MediaPoolItem::namePosition() const
{
    const QSizeF s = m_name.size();
    return QPointF(qRound((m_nameWidth - s.width()) / 2 + m_nameOffset), int(preferredHeight() - s.height()));
}

QRectF MediaPoolItem::boundingRect() const
{
    const double h = preferredHeight();
    return QGraphicsWidget::boundingRect().united(QRectF(m_nameOffset, h - kNameBand, m_nameWidth, kNameBand));
}

void MediaPoolItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    painter->save();
    // Child items are painted after their parent, so thumbnail, circle and button land on top of
    // this background.
    m_background.draw(*painter, QPointF(0, kHeadingBand));
    painter->setPen(ColourPalette::kSmokeGrey);
    if (!m_heading.text().isEmpty()) {
        painter->setFont(headingFont());
        painter->drawStaticText(QPointF(0, 0), m_heading);
    }
    if (!m_name.text().isEmpty()) {
        painter->setFont(m_nameFont);
        painter->drawStaticText(namePosition(), m_name);
    }
    painter->restore();
}

// --- MediaPoolStill ------------------------------------------------------------------------------

MediaPoolStill::MediaPoolStill(unsigned int index)
    : MediaPoolItem(index, MediaPixmaps::stillBackground(int(index))), m_numberFont(SwitcherFont(9, 1, false))
{
    const double w = background().logicalWidth(), h = background().logicalHeight();
    // Inset by 2 on each side of the background, which begins at y 28, hence 30. On a 160 x 90
    // background the thumbnail runs from (2, 30) to (158, 116).
    setUpPreview(QRectF(2, 30, w - 4, h - 4), MediaPreview::OptionBlackFill | MediaPreview::OptionDraggable,
                 MediaDragInfo(kVynMediaPlayerSourceTypeStill, index));
    // Starting at x 30 leaves the left end of the bottom band to the number badge.
    setNameBand(135, 30);
}

QString MediaPoolStill::slotNumber(unsigned int index)
{
    const QLocale locale;
    const QString n = locale.toString(qulonglong(index) + 1);
    // Index 8 gives "09" and index 9 gives "10". The leading zero goes through %L1 so that it is
    // the locale's own digit, like the rest of the number.
    return index + 1 < 10 ? QStringLiteral("%L1").arg(0) + n : n;
}

void MediaPoolStill::setValid(bool valid)
{
    MediaPoolItem::setValid(valid);
    // An empty number is also what makes paint leave out the badge.
    m_number = plainText(valid ? slotNumber(index()) : QString(), m_numberFont);
    update();
}

QPointF MediaPoolStill::badgePosition() const
{
    const int th = qRound(m_number.size().height());
    return QPointF(1, background().logicalHeight() + kBands - th);
}

QPointF MediaPoolStill::numberPosition() const
{
    const SwitcherPixmap& badge = badgePixmap();
    const int tw = qRound(m_number.size().width());
    const int th = qRound(m_number.size().height());
    // The badge's own offset is added to a centring inside the badge. On a 90 high background, a
    // 22 x 16 badge and a 12 x 14 number put the badge at (1, 130) and the number at (6, 131).
    return QPointF(qRound((badge.logicalWidth() - tw) / 2.0) + 1,
                   qRound((badge.logicalHeight() - th) / 2.0) + background().logicalHeight() + kBands - th);
}

void MediaPoolStill::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    MediaPoolItem::paint(painter, option, widget);
    if (m_number.text().isEmpty())
        return;
    painter->save();
    painter->drawPixmap(badgePosition(), badgePixmap());
    painter->setFont(m_numberFont);
    painter->setPen(ColourPalette::kSmokeGrey);
    painter->drawStaticText(numberPosition(), m_number);
    painter->restore();
}

// --- MediaPoolClip -------------------------------------------------------------------------------

MediaPoolClip::MediaPoolClip(unsigned int index) : MediaPoolItem(index, MediaPixmaps::clipBackground())
{
    const double w = background().logicalWidth(), h = background().logicalHeight();
    setUpPreview(QRectF(2, 30, w - 4, h - 4), MediaPreview::OptionBlackFill | MediaPreview::OptionDraggable,
                 MediaDragInfo(kVynMediaPlayerSourceTypeClip, index));
    setHeading(tr("Clip %L1", "above media pool clips").arg(index + 1));
}

void MediaPoolClip::setValid(bool valid)
{
    MediaPoolItem::setValid(valid);
    // Only the clearing happens here; a valid clip gets its count through setFrames.
    if (!valid)
        m_frames = QStaticText();
    update();
}

void MediaPoolClip::setFrames(const QString& frames)
{
    m_frames = plainText(frames, nameFont());
    update();
}

// Right-aligned in the heading band, opposite the "Clip n" heading: an item 160 wide with text
// 58.5 wide gives x 101.
QPointF MediaPoolClip::framesPosition() const { return QPointF(int(preferredWidth() - m_frames.size().width()), 0); }

void MediaPoolClip::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    MediaPoolItem::paint(painter, option, widget);
    if (m_frames.text().isEmpty())
        return;
    painter->save();
    painter->setFont(nameFont());
    painter->setPen(ColourPalette::kSmokeGrey);
    painter->drawStaticText(framesPosition(), m_frames);
    painter->restore();
}

// --- MediaPoolAudio ------------------------------------------------------------------------------

MediaPoolAudio::MediaPoolAudio(unsigned int index) : MediaPoolItem(index, MediaPixmaps::audioBackground())
{
    const double w = background().logicalWidth(), h = background().logicalHeight();
    // The payload names the clip with the same index, so dragging the audio slot hands over a clip
    // source. The thumbnail covers the whole background, with no inset.
    setUpPreview(QRectF(0, 28, w, h), MediaPreview::OptionDraggable, MediaDragInfo(kVynMediaPlayerSourceTypeClip, index));
}
