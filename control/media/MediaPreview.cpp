/*
 * Turns a source image into a faded-in thumbnail, and paints a transfer ring and a numbered tally
 * circle. A picture passes from setPreview to startPreparation, which stamps it with a serial and
 * scales it on a pool thread. previewReady takes the result back on the main thread, stores it in
 * m_shown and calls changeState, which starts the fade whose value paint uses as opacity. Options
 * and size are captured when a preparation starts, so they have to be set before the picture. The
 * ring and the tally circle share no state with the thumbnail.
 */
#include "MediaPreview.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QDrag>
#include <QFontMetrics>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

namespace {

const SwitcherPixmap& noMediaPixmap()
{
    // Built on the first call, not at program load, because a pixmap needs the application object
    // to exist.
    static const SwitcherPixmap kNoMedia(QStringLiteral(":/Media_No_Media.png"));
    return kNoMedia;
}

// The upper bound keeps an oversized source from being scaled. An image refused here is treated
// like a null one all the way through.
bool usable(const QImage& image)
{
    return !image.isNull() && image.width() > 0 && image.height() > 0 &&
           image.width() <= MediaPreview::kMaxSourceSide && image.height() <= MediaPreview::kMaxSourceSide;
}

} // namespace

MediaPreview::MediaPreview(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    setAcceptDrops(true);
    m_fade.setParent(this);
    m_fade.setDuration(100);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_resizeTimer.setSingleShot(true);
    connect(&m_watcher, &QFutureWatcher<Prepared>::finished, this, &MediaPreview::previewReady);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, &MediaPreview::previewFadeChanged);
    connect(&m_fade, &QVariantAnimation::finished, this, &MediaPreview::previewFadeEnded);
    connect(&m_resizeTimer, &QTimer::timeout, this, &MediaPreview::resizeTimeout);
}

MediaPreview::~MediaPreview()
{
    // A preparation still running finishes unobserved; its result is dropped with the future.
    m_watcher.disconnect(this);
    m_fade.setParent(nullptr);
}

void MediaPreview::setOptions(unsigned int options)
{
    // Only repaints: a picture already prepared keeps the black fill, or lack of it, that it was
    // made with until the next preparation.
    m_options = options;
    update();
}

void MediaPreview::setDragInfo(const MediaDragInfo& info) { m_dragInfo = info; }

void MediaPreview::setDragImage(const QImage& image) { m_dragImage = image; }

void MediaPreview::beginSetPreview() { changeState(StateLoading); }

// A null or unusable image is passed on too: its preparation yields a null result, and that is
// what moves the item to StateEmpty. Clearing a thumbnail therefore takes the same asynchronous
// path as setting one.
void MediaPreview::setPreview(const QImage& image)
{
    if (m_options & OptionKeepSource) {
        m_source = usable(image) ? image : QImage();
        update();
    }
    startPreparation(image);
}

void MediaPreview::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    setToolTip(message);
    update();
}

void MediaPreview::startPreparation(const QImage& image)
{
    // The serial identifies the newest request. With two quick calls numbered 1 and 2, result 1 no
    // longer matches m_serial and previewReady drops it.
    const quint64 serial = ++m_serial;
    const QImage copy = image;
    const QSizeF size = this->size();
    const unsigned int options = m_options;
    // The lambda captures values only, never this, so the item may be destroyed while the job
    // runs. Copying the QImage is cheap because its pixels are shared until written.
    m_watcher.setFuture(QtConcurrent::run([serial, copy, size, options] {
        Prepared p;
        p.serial = serial;
        p.image = preparePreview(copy, size, options);
        return p;
    }));
}

// Renders the picture twice, so an area of 160x90 gives images of 160x90 and 320x180. An area
// without extent, as before the first layout, returns the source unscaled. A null result means no
// picture: a bad source, an area that rounds to nothing, or a doubled side above kMaxSourceSide,
// which an area 8193 wide already exceeds (16386).
MediaImage MediaPreview::preparePreview(const QImage& image, const QSizeF& size, unsigned int options)
{
    if (!usable(image))
        return MediaImage();
    if (size.width() <= 0 || size.height() <= 0)
        return MediaImage(image);
    const QSize one(qRound(size.width()), qRound(size.height()));
    const QSize two(qRound(size.width() * 2), qRound(size.height() * 2));
    if (one.isEmpty() || two.width() > kMaxSourceSide || two.height() > kMaxSourceSide)
        return MediaImage();
    QImage first(one, QImage::Format_ARGB32);
    QImage second(two, QImage::Format_ARGB32);
    if (first.isNull() || second.isNull())
        return MediaImage();
    // A new QImage holds uninitialised pixels, and the rounded corners and uncovered margins are
    // never painted, so both images are cleared first.
    first.fill(Qt::transparent);
    second.fill(Qt::transparent);
    {
        // The inner scope ends the painter before its image is handed on.
        QPainter p(&first);
        drawPreview(&p, image, one, options, true);
    }
    {
        QPainter p(&second);
        drawPreview(&p, image, two, options, true);
    }
    return MediaImage(first, second);
}

QSize MediaPreview::targetSize(const QSize& image, const QSize& size)
{
    // Integer division lets near matches count as 16:9: 1366x768 gives 12294 / 768 = 16 and fills
    // the area. 640x480 gives 12, so in 160x90 it is fitted to 120x90.
    if (image.height() > 0 && qint64(image.width()) * 9 / image.height() == 16)
        return size;
    return image.scaled(size, Qt::KeepAspectRatio);
}

void MediaPreview::drawPreview(QPainter* painter, const QImage& image, const QSize& size, unsigned int options,
                               bool scale)
{
    if (!usable(image) || size.isEmpty())
        return;
    const QSize target = targetSize(image.size(), size);
    const QImage picture =
        scale ? image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image;
    painter->save();
    QPainterPath clip;
    // The radius follows the height, 3 at 90 and 6 at 180, so both prepared sizes show the same
    // rounding.
    const int radius = size.height() / 30;
    clip.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius, Qt::AbsoluteSize);
    painter->setClipPath(clip);
    if (options & OptionBlackFill)
        painter->fillRect(QRect(QPoint(0, 0), size), Qt::black);
    // Centres the fitted picture: 120x90 in 160x90 starts at x = 20, y = 0.
    const int x = qRound((size.width() - target.width()) / 2.0);
    const int y = qRound((size.height() - target.height()) / 2.0);
    painter->drawImage(QRect(QPoint(x, y), target), picture, picture.rect());
    painter->restore();
}

void MediaPreview::changeState(State state)
{
    // A new picture arriving while already in StateReady stops here, so it replaces the old one
    // without a fade.
    if (state == m_state)
        return;
    // Read before the animation is stopped and given new end points, as those change its current
    // value. Going empty at 0.4 then fades from 0.4 to 0 without a jump.
    const double from = fadeValue();
    m_previousState = m_state;
    m_state = state;
    m_fade.stop();
    switch (state) {
    case StateLoading:
        m_fade.setStartValue(1.0);
        m_fade.setEndValue(0.0);
        break;
    case StateReady:
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        break;
    case StateEmpty:
        m_fade.setStartValue(from);
        m_fade.setEndValue(0.0);
        break;
    }
    m_fadeStarted = true;
    m_fade.start();
}

double MediaPreview::fadeValue() const
{
    // Before the first run the animation holds no current value.
    return m_fadeStarted ? m_fade.currentValue().toDouble() : 0.0;
}

void MediaPreview::previewFadeChanged() { update(); }

void MediaPreview::previewFadeEnded()
{
    // The old picture has to stay until it has faded out, so it is released only here. The signal
    // also ends the loading and ready fades, which must keep m_shown.
    if (m_state == StateEmpty) {
        m_shown = MediaImage();
        update();
    }
}

void MediaPreview::previewReady()
{
    // A future without a result has nothing to fetch, so result() must not be called on it.
    if (!m_watcher.future().isResultReadyAt(0))
        return;
    const Prepared p = m_watcher.result();
    if (p.serial != m_serial)
        return;
    // Set only for the newest serial, so isPreparing stays true while outdated results come in.
    m_handledSerial = p.serial;
    if (p.image.isNull()) {
        changeState(StateEmpty);
    } else {
        m_shown = p.image;
        changeState(StateReady);
    }
    // Needed even after changeState, which returns without repainting when the state is unchanged.
    update();
}

void MediaPreview::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    if (m_options & OptionKeepSource) {
        // The prepared image fits the old size, so it is dropped and paint draws m_source
        // directly. Each further resize restarts the 200 ms timer, so a drag of the window edge
        // causes one preparation at its end, not one per step.
        m_shown = MediaImage();
        m_resizeTimer.start(200);
        update();
    }
}

void MediaPreview::resizeTimeout()
{
    if ((m_options & OptionKeepSource) && !m_source.isNull())
        startPreparation(m_source);
}

void MediaPreview::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const int W = qRound(size().width());
    const int H = qRound(size().height());
    const bool picture = !m_shown.isNull() || !m_source.isNull();
    const double f = fadeValue();
    painter->save();
    // The background is skipped only once a picture is fully faded in; during a fade it has to
    // show through.
    if ((m_options & OptionBackground) && !(f == 1.0 && picture)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ColourPalette::kBlack);
        painter->drawRoundedRect(QRect(0, 0, W, H), H / 30, H / 30);
        // The mark appears when the item is empty or has just left that state. On the way to
        // loading it fades out with f, which runs from 1 to 0; otherwise it stays solid beneath
        // the incoming or outgoing picture.
        if (m_state == StateEmpty || m_previousState == StateEmpty) {
            const SwitcherPixmap& mark = noMediaPixmap();
            if (m_state == StateLoading)
                painter->setOpacity(f);
            painter->drawPixmap(QPointF(qRound((W - mark.logicalWidth()) / 2.0), qRound((H - mark.logicalHeight()) / 2.0)),
                                mark);
        }
    }
    if (picture) {
        painter->setOpacity(f);
        if (m_shown.isNull())
            drawPreview(painter, m_source, QSize(W, H), m_options, false);
        else
            m_shown.draw(*painter, QPointF(0, 0));
    }
    if (!m_message.isEmpty()) {
        // The picture's opacity may be 0 at this point, and the message has to stay readable.
        painter->setOpacity(1.0);
        QFont font = painter->font();
        // Text size follows the height within limits: 90 gives 10 pixels, 60 is raised to 9 and
        // 180 is held at 13.
        font.setPixelSize(qBound(9, H / 9, 13));
        painter->setFont(font);
        const QRect area(W / 20, H / 20, W - W / 10, H - H / 10);
        const QRect text = painter->fontMetrics().boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, m_message);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 200));
        painter->drawRoundedRect(text.adjusted(-4, -3, 4, 3) & QRect(0, 0, W, H), 3, 3);
        painter->setPen(QColor(255, 110, 90));
        painter->drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_message);
    }
    painter->restore();
}

void MediaPreview::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    MediaDragInfo info;
    // Only a payload that carries something is taken; anything else is refused untouched.
    if (!MediaDragInfo::decode(event->mimeData(), info) || !info.isValid())
        return;
    event->accept();
    // The signal passes a reference to a local, so receivers must copy whatever they keep.
    emit drop(info);
}

// Accepting the press makes this item the mouse grabber; without it no move events would arrive to
// start a drag.
void MediaPreview::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

bool MediaPreview::canDrag() const
{
    // Either image will do, matching dragPixmap, which prefers the shown picture and falls back to
    // the drag image.
    return (m_options & OptionDraggable) && (!m_dragImage.isNull() || !m_shown.isNull());
}

QMimeData* MediaPreview::createMimeData() const
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMediaDragInfo_MIMEFormat), m_dragInfo.toBytes());
    return mime;
}

QPixmap MediaPreview::dragPixmap() const
{
    if (!m_shown.isNull()) {
        const qreal ratio = scene() && !scene()->views().isEmpty() ? scene()->views().first()->devicePixelRatioF()
                                                                    : SwitcherImageNames::currentRatio();
        return QPixmap::fromImage(m_shown.forRatio(ratio));
    }
    return QPixmap::fromImage(m_dragImage);
}

void MediaPreview::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!canDrag())
        return;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the mime data.
    drag->setMimeData(createMimeData());
    // The pointer's position in the item becomes the hot spot, so the pixmap lies under the cursor
    // as the thumbnail did.
    drag->setHotSpot(event->pos().toPoint());
    drag->setPixmap(dragPixmap());
    drag->exec(Qt::MoveAction);
}

// --- MediaProgress -------------------------------------------------------------------------------

MediaProgress::MediaProgress(QGraphicsItem* parent)
    : QGraphicsWidget(parent),
      m_loading(QStringLiteral(":/Media_Loading_Circle_Loading.png")),
      m_loaded(QStringLiteral(":/Media_Loading_Circle_Loaded.png")),
      m_waiting(QStringLiteral(":/Media_Loading_Circle_Waiting.png"))
{
    setGeometry(QRectF(QPointF(0, 0), QSizeF(m_loading.logicalSize())));
    m_animation.setDuration(200);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &MediaProgress::setOpacity);
    setVisible(false);
    // Hiding can already run hideEvent, whose fade starts at 1, so the opacity is zeroed
    // afterwards.
    m_opacity = 0;
}

void MediaProgress::setProgress(double progress)
{
    const double p = qBound(0.0, progress, 1.0);
    if (p == m_progress)
        return;
    m_progress = p;
    update();
}

// Hides QGraphicsItem::setOpacity: it changes only m_opacity, which paint applies itself, and
// leaves the item's own opacity alone.
void MediaProgress::setOpacity(QVariant opacityVar)
{
    const double o = qBound(0.0, opacityVar.toReal(), 1.0);
    if (o == m_opacity)
        return;
    m_opacity = o;
    update();
}

void MediaProgress::fadeTo(double from, double to)
{
    m_animation.stop();
    m_animation.setStartValue(from);
    m_animation.setEndValue(to);
    m_animation.start();
}

void MediaProgress::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    fadeTo(0.0, 1.0);
}

void MediaProgress::hideEvent(QHideEvent* event)
{
    QGraphicsWidget::hideEvent(event);
    fadeTo(1.0, 0.0);
}

void MediaProgress::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_opacity == 0)
        return;
    painter->save();
    painter->setOpacity(m_opacity);
    painter->drawPixmap(QPointF(0, 0), m_progress == 0 ? m_waiting : m_loading);
    const QRectF r(QPointF(0, 0), size());
    QPainterPath path;
    path.moveTo(r.center());
    // Angles start at 3 o'clock and grow anticlockwise, so 90 is the top and a negative sweep runs
    // clockwise. Progress 0.25 sweeps -90 and ends at 3 o'clock.
    path.arcTo(r, 90, -360.0 * m_progress);
    path.closeSubpath();
    painter->setClipPath(path);
    painter->drawPixmap(QPointF(0, 0), m_loaded);
    painter->setClipping(false);
    painter->restore();
}

// --- MediaStatusIndicator ------------------------------------------------------------------------

QColor MediaStatusIndicator::noTallyColour() { return ColourPalette::kLCDGrey; }

MediaStatusIndicator::MediaStatusIndicator(bool filled, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_font(SwitcherFont(10, 1, false)), m_colour(noTallyColour()), m_filled(filled)
{
    // The circle of 18 with its 4-wide outer stroke spans 22, which just fits in 23.
    setPreferredSize(23, 23);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(23, 23);
}

void MediaStatusIndicator::setMediaPlayer(int index)
{
    // Indexes count from 0 and labels from 1.
    m_text = QStringLiteral("%L1").arg(index + 1);
    const QFontMetrics fm(m_font);
    const QSize s = fm.size(0, m_text);
    const QSizeF pref = preferredSize();
    // drawText places text by its baseline, so the ascent is added to the centred top: ascent 10
    // and height 13 give 10 + 5 = 15.
    m_baseline = QPointF((pref.width() - s.width()) / 2, fm.ascent() + (pref.height() - s.height()) / 2);
    update();
}

void MediaStatusIndicator::setTally(bool programTallied, bool previewTallied)
{
    m_colour = noTallyColour();
    // Program wins when a player is on both outputs.
    if (programTallied)
        m_colour = ColourPalette::kRed;
    else if (previewTallied)
        m_colour = ColourPalette::kGreen;
    update();
}

void MediaStatusIndicator::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    SwitcherPainter sp(painter);
    sp->setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre = rect().center();
    // A wide translucent ring goes down first as a halo; the narrower tally ring is drawn over its
    // middle.
    sp->setOpacity(0.45);
    sp.setPen(QPen(ColourPalette::kHurricaneGrey, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double off = sp.lineOffset();
    const QRectF circle(centre - QPointF(9, 9) + QPointF(off, off), QSizeF(18, 18));
    sp->drawEllipse(circle);
    sp->setOpacity(1);
    sp.setPen(QPen(m_colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (m_filled)
        sp.setBrush(ColourPalette::kBackgroundColour);
    const double off2 = sp.lineOffset();
    sp->drawEllipse(QRectF(centre - QPointF(9, 9) + QPointF(off2, off2), QSizeF(18, 18)));
    sp->setFont(m_font);
    sp.setPen(ColourPalette::kWhite);
    sp->drawText(m_baseline, m_text);
    painter->restore();
}
