/*
 * Builds the player column and fits it to the viewport. setInterface discards the old content,
 * lists the switcher's players, and gives each an item and a model, with a divider before all but
 * the first. A model's signals fill its item, and a drop on the item's thumbnail travels back to
 * that model. The view sizes all items alike from the first one, while a header arranges itself
 * again whenever its text, font, icon or spacing changes. The scene owns the items and the view
 * owns the models.
 */
#include "MediaPlayerView.h"

#include "COMPtr.h"
#include "ColourPalette.h"
#include "HyperlinkLabel.h"
#include "MediaPlayerModels.h"
#include "MediaSplitter.h"
#include "SwitcherFont.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>

// --- MediaPlayerHeader ---------------------------------------------------------------------------

MediaPlayerHeader::MediaPlayerHeader(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    m_indicator = new MediaStatusIndicator(false, this);
    m_name = new GraphicsTextItem(this);
    m_name->setColour(ColourPalette::kWhite);
    m_description = new GraphicsTextItem(this);
    m_description->setFont(SwitcherFont(9, 1, false));
    m_description->setColour(ColourPalette::kSmokeGrey);
    m_icon = new QGraphicsPixmapItem(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF MediaPlayerHeader::sizeHint(Qt::SizeHint, const QSizeF&) const
{
    // The width of -1 leaves that side open. The height is the indicator's for every kind of hint,
    // so a change of text does not alter the item's proportions.
    return QSizeF(-1, m_indicator->preferredHeight());
}

void MediaPlayerHeader::setGeometry(const QRectF& rect)
{
    QGraphicsWidget::setGeometry(rect);
    updateLayout(rect.size());
}

// Gives the name priority over description and icon. With a width of 300, an indicator of 30, a
// description of 60, an icon of 20 and gaps of 10, the name has 160. A name of 200 hides the
// description and gets 230; one of 240 hides the icon too and gets 260; a longer one is limited to
// 260.
void MediaPlayerHeader::updateLayout(const QSizeF& size)
{
    const float W = float(size.width()), H = float(size.height());
    const float sx = float(m_spacing.x());
    const float iw = float(m_indicator->preferredWidth()), ih = float(m_indicator->preferredHeight());
    const float iconW = float(m_icon->boundingRect().width()), iconH = float(m_icon->boundingRect().height());
    const float nameW = float(m_name->preferredWidth());
    const float descW = float(m_description->preferredWidth());

    const float indicatorY = (H - ih) / 2;
    m_indicator->setGeometry(QRectF(0, double(indicatorY), double(iw), double(ih)));
    // Name and description share this y, taken from the indicator's baseline, so they stay in line
    // whatever their fonts.
    const float baseline = indicatorY + float(m_indicator->baseline());
    // May count on the icon's width even though the icon can be hidden: the icon goes only after
    // the description has gone, so the description is never visible without it.
    m_description->setPos(double(W - iconW - sx - descW), double(baseline));
    m_icon->setPos(double(W - iconW), double((H - iconH) / 2));

    // Three gaps: indicator to name, name to description, description to icon. Each part hidden
    // below gives back its own width and one gap.
    float room = W - iw - descW - iconW - 3 * sx;
    const bool showDescription = room >= nameW;
    if (!showDescription)
        room += descW + sx;
    const bool showIcon = room >= nameW;
    if (!showIcon)
        room += iconW + sx;
    m_description->setVisible(showDescription);
    m_icon->setVisible(showIcon);
    m_name->setMaxWidth(double(room));
    m_name->setPos(double(iw + sx), double(baseline));
    update();
}

// --- MediaPlayerItem -----------------------------------------------------------------------------

void MediaPlayerItem::Preview::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    MediaDragInfo info;
    if (!MediaDragInfo::decode(event->mimeData(), info))
        return;
    // Pool slots and players only; files are not played.
    event->setAccepted(info.hasSource());
}

MediaPlayerItem::MediaPlayerItem(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    m_header = new MediaPlayerHeader(this);
    m_preview = new Preview(this);
    m_preview->setOptions(MediaPreview::OptionBackground | MediaPreview::OptionKeepSource |
                          MediaPreview::OptionBlackFill);
    m_preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Signal to signal: the reference is passed straight through, so the model's drop gets the
    // very object the preview emitted.
    connect(m_preview, &MediaPreview::drop, this, &MediaPlayerItem::drop);
}

// The largest 16:9 area left under the header. For 290 by 200 with a header of 30 and a spacing of
// 15, the room is 290 by 155 and the result about 275.6 by 155.
QSizeF MediaPlayerItem::thumbnailSize(const QSizeF& available) const
{
    const float h = float(m_header->effectiveSizeHint(Qt::PreferredSize).height());
    const QSizeF room(available.width(), available.height() - double(h) - m_spacing.y());
    return QSizeF(16, 9).scaled(room, Qt::KeepAspectRatio);
}

// Adds header and spacing back to the thumbnail, so the result is at most the available size and
// often smaller on one side. Passing it to setGeometry gives the same thumbnail again, which the
// view's layout relies on.
QSizeF MediaPlayerItem::calculateSize(const QSizeF& available) const
{
    const float h = float(m_header->effectiveSizeHint(Qt::PreferredSize).height());
    const QSizeF thumb = thumbnailSize(available);
    return QSizeF(thumb.width(), thumb.height() + double(h) + m_spacing.y());
}

void MediaPlayerItem::setGeometry(const QRectF& rect)
{
    QGraphicsWidget::setGeometry(rect);
    const double h = double(float(m_header->effectiveSizeHint(Qt::PreferredSize).height()));
    const QSizeF thumb = thumbnailSize(rect.size());
    // As wide as the thumbnail and not the whole rect, so the icon ends at the picture's right
    // edge.
    m_header->setGeometry(QRectF(0, 0, thumb.width(), h));
    m_preview->setGeometry(QRectF(0, h + m_spacing.y(), thumb.width(), thumb.height()));
}

// Runs at the present size, because a new text, font or icon can change which parts fit even when
// the item has not been resized.
void MediaPlayerItem::layoutHeader() { m_header->updateLayout(m_header->size()); }

void MediaPlayerItem::setTally(bool programTallied, bool previewTallied)
{
    m_header->indicator()->setTally(programTallied, previewTallied);
}

void MediaPlayerItem::setMediaPlayer(int mediaPlayer) { m_header->indicator()->setMediaPlayer(mediaPlayer); }

void MediaPlayerItem::setName(QString name)
{
    m_header->nameText()->setText(name);
    layoutHeader();
}

void MediaPlayerItem::setNameFont(QFont font)
{
    m_header->nameText()->setFont(font);
    layoutHeader();
}

void MediaPlayerItem::setDescription(QString description)
{
    m_header->descriptionText()->setText(description);
    layoutHeader();
}

void MediaPlayerItem::setIcon(SwitcherPixmap icon)
{
    m_header->icon()->setPixmap(icon);
    layoutHeader();
}

void MediaPlayerItem::setDragInfo(MediaDragInfo dropInfo) { m_preview->setDragInfo(dropInfo); }

void MediaPlayerItem::beginSetPreview() { m_preview->beginSetPreview(); }

void MediaPlayerItem::setPreview(QImage preview) { m_preview->setPreview(preview); }

void MediaPlayerItem::setSpacing(QPointF spacing)
{
    m_spacing = spacing;
    // Both keep a copy: the header uses x between its parts, the item uses y above the thumbnail.
    m_header->setSpacing(spacing);
    layoutHeader();
    // The rectangle is the same, but a new y spacing changes the room left for the thumbnail, so
    // it has to be worked out again.
    setGeometry(geometry());
}

// --- MediaPlayerView -----------------------------------------------------------------------------

MediaPlayerView::MediaPlayerView(QWidget* parent) : QGraphicsView(parent)
{
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(ColourPalette::kWhaleGrey);
    setScene(m_scene);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

MediaPlayerView::~MediaPlayerView() { clear(); }

void MediaPlayerView::clear()
{
    // The models have no parent, so they are deleted by hand, and before the items their signals
    // lead to. Each one waits for its running preview, so this can block for a moment.
    qDeleteAll(m_models);
    m_models.clear();
    // Deletes title, items and dividers, which the scene owns. The pointers to them are dropped
    // right after, and titleTop tests m_title for null.
    m_scene->clear();
    m_title = nullptr;
    m_items.clear();
    m_dividers.clear();
}

void MediaPlayerView::setInterface(IVynSwitcher* switcher)
{
    clear();
    if (!switcher) {
        updateLayout();
        return;
    }
    m_title = new GraphicsTextItem;
    m_title->setFont(SwitcherFont(9, 2, false));
    m_title->setColour(ColourPalette::kSmokeGrey);
    m_title->setText(tr("Media Players"));
    m_scene->addItem(m_title);

    COMPtr<IVynSwitcherMediaPlayerIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()) != S_OK || !it)
        return;
    // Collected first, because every model needs the total count to choose its font and spacing.
    QList<COMPtr<IVynSwitcherMediaPlayer>> players;
    for (;;) {
        COMPtr<IVynSwitcherMediaPlayer> player;
        const HRESULT r = it->Next(player.out());
        if (r != S_OK || !player) {
            // The end of the list, or a failed step: a failure leaves the title alone.
            if (r < 0)
                return;
            break;
        }
        players << player;
    }
    // Now the count is known; the singular also stands for no players at all.
    m_title->setText(players.size() < 2 ? tr("Media Player") : tr("Media Players"));
    const int count = players.size();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            auto* divider = new MediaDivide;
            m_dividers << divider;
            m_scene->addItem(divider);
        }
        auto* item = new MediaPlayerItem;
        m_items << item;
        m_scene->addItem(item);
        auto* model = new MediaPlayerModel;
        m_models << model;
        // All connections come before the model's setInterface, which emits number, spacing, font
        // and source during the call. Connected later, the item would miss them.
        connect(item, &MediaPlayerItem::drop, model, &MediaPlayerModel::drop);
        connect(model, &MediaPlayerModel::mediaPlayerChanged, item, &MediaPlayerItem::setMediaPlayer);
        connect(model, &MediaPlayerModel::tallyChanged, item, &MediaPlayerItem::setTally);
        connect(model, &MediaPlayerModel::nameChanged, item, &MediaPlayerItem::setName);
        connect(model, &MediaPlayerModel::descriptionChanged, item, &MediaPlayerItem::setDescription);
        connect(model, &MediaPlayerModel::iconChanged, item, &MediaPlayerItem::setIcon);
        connect(model, &MediaPlayerModel::dragInfoChanged, item, &MediaPlayerItem::setDragInfo);
        connect(model, &MediaPlayerModel::previewChanged, item, &MediaPlayerItem::setPreview);
        connect(model, &MediaPlayerModel::spacingChanged, item, &MediaPlayerItem::setSpacing);
        connect(model, &MediaPlayerModel::nameFontSizeChanged, item, &MediaPlayerItem::setNameFont);
        model->setInterface(switcher, players.at(i).get(), i, count);
    }
    updateLayout();
}

double MediaPlayerView::titleTop() const { return m_title ? m_title->tightBoundingRect().top() : 0; }

void MediaPlayerView::updateLayout()
{
    const QRect vp = viewport()->rect();
    // With the scene as large as the viewport, scene coordinates are pixels and there is nothing
    // to scroll.
    m_scene->setSceneRect(vp);
    const int n = m_items.size();
    // Also guards first() and the division by n below.
    if (n == 0)
        return;
    const int d = n - 1;
    const double W = vp.width(), H = vp.height();
    const double t = titleTop();
    const double headerSpace = 30 - t + 15;
    // The height left for items once 26 per divider (12, the 2 of the line, 12) and the title's
    // space are taken off. With a height of 481, two players and t at -10, that is 481 - (26 + 55)
    // = 400, or 200 for each item.
    const double a = H - ((n - 1) * 26 + headerSpace);
    const QSizeF s = m_items.first()->calculateSize(QSizeF(W - 30, a / n));
    // Items limited by width leave height over, shared out as one gap above and one below each.
    // With items 150 high in the example, the gap is (400 - 300) / 4 = 25; they start at 65 and
    // 291 with the divider at 252, and 40 stays free at the bottom, which is the gap plus the
    // margin of 15.
    const double gap = (a - n * s.height()) / (2 * d + 2);
    if (m_title)
        m_title->setPos(15, 15 - t);
    double y = 15 + gap + (15 - t);
    for (int i = 0; i < n; ++i) {
        m_items.at(i)->setGeometry(QRectF(15, y, s.width(), s.height()));
        y += s.height();
        if (i < d) {
            y += gap + 12;
            m_dividers.at(i)->setGeometry(QRectF(15, y, s.width(), 2));
            y += 2 + gap + 12;
        }
    }
}

// Repeats the height sum of updateLayout for a size the view does not have yet, so the two must
// change together. The result is the item's width plus 15 on each side: never more than the given
// width while the items fit it, and 0 without players.
double MediaPlayerView::calculateWidth(double width, double height) const
{
    const int n = m_items.size();
    if (n == 0)
        return 0;
    const double t = titleTop();
    const QSizeF s = m_items.first()->calculateSize(QSizeF(width - 30, (height - ((n - 1) * 26 + 30 - t + 15)) / n));
    return s.width() + 30;
}

void MediaPlayerView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    updateLayout();
}

// Thumbnails, gaps and dividers all follow from the viewport's size, so the base handler runs
// first and then everything is placed again.
void MediaPlayerView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    updateLayout();
}
