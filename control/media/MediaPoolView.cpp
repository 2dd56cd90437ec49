/*
 * Shows a switcher's media pool as a scrolling grid, with a still capture bar under it. The
 * model's setup signal rebuilds every item, and later signals each change one slot, found by its
 * index in the list for its kind. Drops and delete presses go from the items straight back to the
 * model. The media player indicators become children of the item their player shows, so that item
 * then owns them, while the view must delete those with no parent. Each layout pass reports the
 * space left at the right of the grid, and the capture bar uses it to line up its button.
 */
#include "MediaPoolView.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "MediaPoolItems.h"
#include "MediaPreview.h"
#include "MediaSplitter.h"
#include "SidebarCarousel.h"
#include "StyledWidgets.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"

#include <QBoxLayout>
#include <QGraphicsScene>
#include <QMap>
#include <QResizeEvent>

// Position of the first indicator inside its item; further indicators on the same item follow to
// its right at the same height.
const QPointF MediaPoolItemsView::kOffset(7, 18);

namespace {

// Calls f with the item at index, or does nothing when the index is outside the list, so a signal
// for a slot that has no item is ignored. Item is deduced from the list, which lets the lambda
// take the derived type where it needs one.
template <class Item, class F>
void onItem(const QList<Item*>& list, int index, F f)
{
    if (index >= 0 && index < list.size())
        f(list.at(index));
}

} // namespace

// Connects the model before any switcher can be set, so the first setup signal finds its receiver.
MediaPoolItemsView::MediaPoolItemsView(QWidget* parent) : CustomGraphicsView(parent), m_model(nullptr)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFrameStyle(0);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Base, ColourPalette::kBackgroundColour);
    setPalette(pal);

    m_topShadow = new ShadowOverlay(2, this);
    m_bottomShadow = new ShadowOverlay(3, this);

    // Both built-in bars stay hidden. The shadows are computed from m_scrollBar instead, so each
    // change of its value has to refresh them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBar = new CustomScrollBar(Qt::Vertical, this);
    connect(m_scrollBar, &QAbstractSlider::valueChanged, this, [this] { updateShadowDepth(); });

    m_scene = new QGraphicsScene(this);
    setScene(m_scene);

    connect(&m_model, &MediaPoolModel::setup, this, &MediaPoolItemsView::setup);
    connect(&m_model, &MediaPoolModel::stillNameChanged, this, &MediaPoolItemsView::setStillName);
    connect(&m_model, &MediaPoolModel::stillValidChanged, this, &MediaPoolItemsView::setStillValid);
    connect(&m_model, &MediaPoolModel::stillPreviewChanged, this, &MediaPoolItemsView::setStillPreview);
    connect(&m_model, &MediaPoolModel::stillProgressChanged, this, &MediaPoolItemsView::setStillProgress);
    connect(&m_model, &MediaPoolModel::stillDeleteChanged, this, &MediaPoolItemsView::setStillDeleteEnabled);
    connect(&m_model, &MediaPoolModel::clipNameChanged, this, &MediaPoolItemsView::setClipName);
    connect(&m_model, &MediaPoolModel::clipValidChanged, this, &MediaPoolItemsView::setClipValid);
    connect(&m_model, &MediaPoolModel::clipPreviewChanged, this, &MediaPoolItemsView::setClipPreview);
    connect(&m_model, &MediaPoolModel::clipProgressChanged, this, &MediaPoolItemsView::setClipProgress);
    connect(&m_model, &MediaPoolModel::clipDeleteChanged, this, &MediaPoolItemsView::setClipDeleteEnabled);
    connect(&m_model, &MediaPoolModel::clipFramesChanged, this, &MediaPoolItemsView::setClipFrames);
    connect(&m_model, &MediaPoolModel::audioNameChanged, this, &MediaPoolItemsView::setAudioName);
    connect(&m_model, &MediaPoolModel::audioValidChanged, this, &MediaPoolItemsView::setAudioValid);
    connect(&m_model, &MediaPoolModel::audioPreviewChanged, this, &MediaPoolItemsView::setAudioPreview);
    connect(&m_model, &MediaPoolModel::audioProgressChanged, this, &MediaPoolItemsView::setAudioProgress);
    connect(&m_model, &MediaPoolModel::audioDeleteChanged, this, &MediaPoolItemsView::setAudioDeleteEnabled);
    // The text goes to the item's preview, not to the item. Passing this as context ties the
    // lambda to the view, so the destructor's disconnect of model and view removes it as well.
    connect(&m_model, &MediaPoolModel::stillMessageChanged, this, [this](int index, const QString& message) {
        onItem(m_stills, index, [&](MediaPoolItem* i) { i->preview()->setMessage(message); });
    });
    connect(&m_model, &MediaPoolModel::clipMessageChanged, this, [this](int index, const QString& message) {
        onItem(m_clips, index, [&](MediaPoolItem* i) { i->preview()->setMessage(message); });
    });
    connect(&m_model, &MediaPoolModel::audioMessageChanged, this, [this](int index, const QString& message) {
        onItem(m_audios, index, [&](MediaPoolItem* i) { i->preview()->setMessage(message); });
    });
    connect(&m_model, &MediaPoolModel::sourceChanged, this, &MediaPoolItemsView::setStatusIndicatorSource);
    connect(&m_model, &MediaPoolModel::tallyChanged, this, &MediaPoolItemsView::setStatusIndicatorTally);

    // The lists are still empty here, so this only gives the scene its rectangle.
    doLayout();
}

MediaPoolItemsView::~MediaPoolItemsView()
{
    // The model outlives this body: its unbinding must not reach the lists any more.
    disconnect(&m_model, nullptr, this, nullptr);
    // Parentless indicators go first, while parentItem() can still be asked; the scene then
    // deletes the items together with the indicators that are their children.
    deleteLooseIndicators();
    m_indicators.clear();
    m_scene->clear();
}

// The pointer is stored before the model is bound, because binding emits setup directly and
// setup() reads m_switcher to enumerate the media players. The model is called even when the
// pointer is unchanged.
void MediaPoolItemsView::setSwitcher(IVynSwitcher* switcher)
{
    if (switcher != m_switcher.get())
        m_switcher = COMPtr<IVynSwitcher>(switcher);
    m_model.setInterface(switcher);
}

QList<MediaStatusIndicator*> MediaPoolItemsView::indicators() const
{
    // A position in the result is the media player's index, so an entry whose indicator is gone
    // stays as null instead of being skipped. The pointers must not be kept over a setup, which
    // deletes the indicators.
    QList<MediaStatusIndicator*> out;
    for (const QPointer<MediaStatusIndicator>& i : m_indicators)
        out << i.data();
    return out;
}

// An indicator starts without a parent and outside the scene, so until a source attaches it
// nothing else would delete it. Attached ones are left to their parent item. Deleted entries turn
// null but stay in the list, and both callers clear it afterwards.
void MediaPoolItemsView::deleteLooseIndicators()
{
    for (const QPointer<MediaStatusIndicator>& i : m_indicators)
        if (i && !i->parentItem())
            delete i.data();
}

// Taking the model's slots as member pointers lets clips, audios and stills share this wiring. Qt
// drops the connections when the item is deleted, so a rebuild needs no disconnect.
void MediaPoolItemsView::connectItem(MediaPoolItem* item, void (MediaPoolModel::*dropped)(uint, QList<QUrl>),
                                     void (MediaPoolModel::*deleted)(uint))
{
    connect(item, &MediaPoolItem::urlsDropped, &m_model, dropped);
    connect(item, &MediaPoolItem::deletePressed, &m_model, deleted);
}

// Rebuilds everything for the new counts. Each list position must equal the slot index, since the
// setters find items by it, and the lists must be complete on return because the slot states
// follow.
void MediaPoolItemsView::setup(int stillCount, int clipCount, int mediaPlayerCount)
{
    // Deletes the items, the divider and the attached indicators. The item lists and m_divider
    // hold plain pointers that now dangle, so they are reset before anything reads them; the
    // QPointers to attached indicators are already null when the loose ones are deleted.
    m_scene->clear();
    m_clips.clear();
    m_audios.clear();
    m_clipRowItems.clear();
    m_stills.clear();
    m_divider = nullptr;
    deleteLooseIndicators();
    m_indicators.clear();

    for (int i = 0; i < clipCount; ++i) {
        auto* clip = new MediaPoolClip(unsigned(i));
        connectItem(clip, &MediaPoolModel::clipUrlsDropped, &MediaPoolModel::deleteClipPressed);
        m_scene->addItem(clip);
        m_clips << clip;
        auto* audio = new MediaPoolAudio(unsigned(i));
        connectItem(audio, &MediaPoolModel::audioUrlsDropped, &MediaPoolModel::deleteClipAudioPressed);
        m_scene->addItem(audio);
        m_audios << audio;
        // Clips and audios alternate here, which puts a pair side by side in an even number of
        // columns: two clips give clip 0, audio 0, clip 1, audio 1.
        m_clipRowItems << clip << audio;
    }
    // The divider separates the two sections, so it exists only when both have items.
    if (clipCount != 0 && stillCount != 0) {
        m_divider = new MediaDivide;
        m_scene->addItem(m_divider);
    }
    for (int i = 0; i < stillCount; ++i) {
        auto* still = new MediaPoolStill(unsigned(i));
        connectItem(still, &MediaPoolModel::stillUrlsDropped, &MediaPoolModel::deleteStillPressed);
        m_scene->addItem(still);
        m_stills << still;
    }
    // Only the first still carries the section heading, and first() needs a list that is not
    // empty.
    if (stillCount != 0)
        m_stills.first()->setHeading(tr("Stills"));

    // The count only decides whether to look for players; the iterator decides how many indicators
    // are made. A null switcher gives none.
    if (mediaPlayerCount != 0 && m_switcher) {
        COMPtr<IVynSwitcherMediaPlayerIterator> it;
        if (m_switcher->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()) == S_OK && it) {
            for (int i = 0;; ++i) {
                COMPtr<IVynSwitcherMediaPlayer> player;
                if (it->Next(player.out()) != S_OK)
                    break;
                // No parent yet: the indicator becomes visible in the scene only once
                // setStatusIndicatorSource() attaches it to an item.
                auto* indicator = new MediaStatusIndicator(true, nullptr);
                indicator->setMediaPlayer(i);
                m_indicators << indicator;
            }
        }
    }
    doLayout();
}

// Computes the whole layout afresh from the viewport. The y in m_layout is a cursor that
// doLayoutItems() and the divider push down, so the clip rows, divider and stills must be placed
// in that order.
void MediaPoolItemsView::doLayout()
{
    const QRect vp = viewport()->rect();
    const int W = vp.width();
    const int H = vp.height();
    m_layout = LayoutInfo();
    m_layout.viewport = vp;

    MediaPoolItem* reference = !m_clipRowItems.isEmpty() ? m_clipRowItems.first()
                               : !m_stills.isEmpty()     ? m_stills.first()
                                                         : nullptr;
    // The longer list caps the columns, so a wide view does not reserve columns that no row could
    // fill.
    const int count = qMax(m_stills.size(), m_clipRowItems.size());
    // Without an item there is no size to derive columns from, so only the scene rectangle is set.
    if (!reference) {
        m_scene->setSceneRect(vp);
        return;
    }
    LayoutInfo& l = m_layout;
    // The first item's size stands for all of them. With items 100 wide in a view of 400, (400 -
    // 15) / 115 gives 3 columns and (400 - 300) / 4 a spacing of 25, provided the longer list has
    // at least 3 items.
    l.itemWidth = int(reference->preferredWidth());
    l.itemHeight = int(reference->preferredHeight());
    // At least one column, so a narrow view still stacks its items.
    l.columns = qMax(1, qMin((W - 15) / (l.itemWidth + 15), count));
    // Spacing is the same before, between and after the columns until the cap of 100; beyond that
    // the surplus stays at the right.
    l.spacing = qMin((W - l.itemWidth * l.columns) / (l.columns + 1), 100);
    // The row gap is added to the item height, so at -9 each row of stills starts 9 pixels above
    // the bottom of the previous one, while clip rows below use 11.
    l.y = 11;
    l.rowGap = -9;

    if (!m_clipRowItems.isEmpty()) {
        // Keeps the full count for the stills while the clips use an even one: 5 becomes 4, and 1
        // becomes 0 and then 1 again. The spacing is not recomputed, so the columns of both
        // sections line up.
        const int columns = l.columns;
        // A clip and its audio share a row; a view too narrow for both stacks them.
        l.columns = qMax(1, columns / 2 * 2);
        l.rowGap = 11;
        doLayoutItems(l, m_clipRowItems);
        // Both values must be restored before the stills are placed; the margin emitted at the end
        // also uses the full column count.
        l.columns = columns;
        l.rowGap = -9;
        if (m_divider) {
            // Leaves 11 pixels above and below the divider and moves the cursor past it.
            m_divider->setGeometry(QRectF(l.spacing, l.y + 11, W - 2 * l.spacing, 2));
            l.y = int(m_divider->preferredHeight() + 11 + l.y + 11);
        }
    }
    doLayoutItems(l, m_stills);
    l.y += 11;

    // The scene is at least as tall as the viewport, so a short pool starts at the top instead of
    // being centred by the view.
    m_scene->setSceneRect(QRectF(vp.x(), vp.y(), W, qMax(l.y, H)));
    m_topShadow->setGeometry(0, 0, W, 45);
    m_bottomShadow->setGeometry(0, H - 45, W, 45);
    updateShadowDepth();
    placeIndicators();
    // The margin is the space right of the last column. For 400 wide, 3 columns of 100 and spacing
    // 25 it is 400 - 375 = 25; for 1000 wide and 2 columns with the capped spacing of 100 it is
    // 600. The second value tells whether the content is taller than the view.
    emit horizontalMarginChanged(W - (l.spacing + l.itemWidth) * l.columns, m_scene->sceneRect().height() > height());
}

// Places items row by row and advances layout.y for the caller. The wrap happens before an item is
// placed, so an exactly full last row adds no empty one. With 3 columns, height 80, gap -9 and y
// 11, the fourth item lands at 11 + 71 = 82 and y ends at 162.
void MediaPoolItemsView::doLayoutItems(LayoutInfo& layout, const QList<MediaPoolItem*>& items)
{
    int x = layout.spacing;
    int counter = 0;
    for (MediaPoolItem* item : items) {
        if (counter == layout.columns) {
            x = layout.spacing;
            layout.y += layout.rowGap + layout.itemHeight;
            counter = 0;
        }
        item->setPos(x, layout.y);
        x += layout.itemWidth + layout.spacing;
        ++counter;
    }
    layout.y += layout.itemHeight;
}

// Each shadow deepens by 0.01 per unit of scroll distance from its own end: 50 units below the top
// gives the top shadow 0.5, and at either end the shadow there is 0.
void MediaPoolItemsView::updateShadowDepth()
{
    m_topShadow->setDepth(m_scrollBar->value() * 0.01);
    m_bottomShadow->setDepth((m_scrollBar->maximum() - m_scrollBar->value()) * 0.01);
}

void MediaPoolItemsView::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first. The column count depends on the width, so a resize
    // needs a full layout and not just a new scene rectangle.
    CustomGraphicsView::resizeEvent(event);
    doLayout();
}

// This and the setters below only forward a model signal to one item. They rely on setup() having
// filled the lists, and an index without an item is ignored.
void MediaPoolItemsView::setStillName(int index, const QString& name)
{
    onItem(m_stills, index, [&](MediaPoolItem* i) { i->setName(name); });
}
void MediaPoolItemsView::setStillValid(int index, bool valid)
{
    onItem(m_stills, index, [&](MediaPoolItem* i) { i->setValid(valid); });
}
void MediaPoolItemsView::setStillPreview(int index, const QImage& preview)
{
    onItem(m_stills, index, [&](MediaPoolItem* i) { i->setPreview(preview); });
}
void MediaPoolItemsView::setStillProgress(int index, double progress)
{
    onItem(m_stills, index, [&](MediaPoolItem* i) { i->setProgress(progress); });
}
void MediaPoolItemsView::setStillDeleteEnabled(int index, bool enabled)
{
    onItem(m_stills, index, [&](MediaPoolItem* i) { i->setDeleteEnabled(enabled); });
}
void MediaPoolItemsView::setClipName(int index, const QString& name)
{
    onItem(m_clips, index, [&](MediaPoolClip* i) { i->setName(name); });
}
void MediaPoolItemsView::setClipValid(int index, bool valid)
{
    onItem(m_clips, index, [&](MediaPoolClip* i) { i->setValid(valid); });
}
void MediaPoolItemsView::setClipPreview(int index, const QImage& preview)
{
    onItem(m_clips, index, [&](MediaPoolClip* i) { i->setPreview(preview); });
}
void MediaPoolItemsView::setClipProgress(int index, double progress)
{
    onItem(m_clips, index, [&](MediaPoolClip* i) { i->setProgress(progress); });
}
void MediaPoolItemsView::setClipDeleteEnabled(int index, bool enabled)
{
    onItem(m_clips, index, [&](MediaPoolClip* i) { i->setDeleteEnabled(enabled); });
}
// The text arrives ready for display from the model; stills and audios have no counterpart.
void MediaPoolItemsView::setClipFrames(int index, const QString& frames)
{
    onItem(m_clips, index, [&](MediaPoolClip* i) { i->setFrames(frames); });
}
// An audio has the index of its clip, so index 1 here is the item placed right after clip 1.
void MediaPoolItemsView::setAudioName(int index, const QString& name)
{
    onItem(m_audios, index, [&](MediaPoolAudio* i) { i->setName(name); });
}
void MediaPoolItemsView::setAudioValid(int index, bool valid)
{
    onItem(m_audios, index, [&](MediaPoolAudio* i) { i->setValid(valid); });
}
void MediaPoolItemsView::setAudioPreview(int index, const QImage& preview)
{
    onItem(m_audios, index, [&](MediaPoolAudio* i) { i->setPreview(preview); });
}
void MediaPoolItemsView::setAudioProgress(int index, double progress)
{
    onItem(m_audios, index, [&](MediaPoolAudio* i) { i->setProgress(progress); });
}
void MediaPoolItemsView::setAudioDeleteEnabled(int index, bool enabled)
{
    onItem(m_audios, index, [&](MediaPoolAudio* i) { i->setDeleteEnabled(enabled); });
}

// Moves a player's indicator onto the item it now shows. Any type other than still is looked up
// among the clips. If either index has no match, the indicator keeps its current parent.
void MediaPoolItemsView::setStatusIndicatorSource(int mediaPlayerIndex, unsigned int sourceType, int sourceIndex)
{
    QList<MediaPoolItem*> list;
    if (sourceType == kVynMediaPlayerSourceTypeStill)
        list = m_stills;
    else
        for (MediaPoolClip* c : m_clips)
            list << c;
    if (sourceIndex >= 0 && sourceIndex < list.size() && mediaPlayerIndex >= 0 &&
        mediaPlayerIndex < m_indicators.size() && m_indicators.at(mediaPlayerIndex))
        m_indicators.at(mediaPlayerIndex)->setParentItem(list.at(sourceIndex));
    // All indicators are placed again, since the item left behind may have a gap to close.
    placeIndicators();
}

// Lines up the indicators that share an item, in player order, with the map remembering the last
// one placed on each. If players 0 and 2 show the same still and indicators are 20 wide, they sit
// at x 7 and 7 + 20 + 2 = 29, both at y 18.
void MediaPoolItemsView::placeIndicators()
{
    QMap<QGraphicsItem*, MediaStatusIndicator*> last;
    for (const QPointer<MediaStatusIndicator>& i : m_indicators) {
        if (!i || !i->parentItem())
            continue;
        QGraphicsItem* parent = i->parentItem();
        MediaStatusIndicator* previous = last.value(parent, nullptr);
        if (!previous)
            i->setPos(kOffset);
        else
            i->setPos(int(previous->pos().x() + previous->preferredWidth() + 2), previous->pos().y());
        last.insert(parent, i.data());
    }
}

// Needs no parent: an indicator not yet attached takes its tally too, and has it when a source
// attaches it.
void MediaPoolItemsView::setStatusIndicatorTally(int mediaPlayerIndex, bool programTallied, bool previewTallied)
{
    if (mediaPlayerIndex >= 0 && mediaPlayerIndex < m_indicators.size() && m_indicators.at(mediaPlayerIndex))
        m_indicators.at(mediaPlayerIndex)->setTally(programTallied, previewTallied);
}

// --- MediaPoolCaptureStillView -------------------------------------------------------------------

MediaPoolCaptureStillView::MediaPoolCaptureStillView(QWidget* parent) : QWidget(parent)
{
    // The Window colour is painted behind the children only because automatic background filling
    // is switched on below.
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, ColourPalette::kBackgroundColour);
    setPalette(pal);
    setAutoFillBackground(true);

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);

    // The line and the button have separate layouts because setHorizontalMargin() gives them
    // different margins.
    m_lineLayout = new QHBoxLayout;
    m_lineLayout->setContentsMargins(0, 0, 0, 0);
    m_lineLayout->setSpacing(0);
    m_lineLayout->addWidget(new HLineWidget(QVector<QColor>{ColourPalette::kBlack3, ColourPalette::kGrey4}, this));

    m_buttonLayout = new QHBoxLayout;
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setAlignment(Qt::AlignVCenter);
    m_buttonLayout->setSpacing(0);
    // The stretch pushes the button to the right, so the layout's right margin alone decides where
    // it ends.
    m_buttonLayout->addStretch();
    m_button = new StyledPushButton(tr("Capture Still", "sidebar capture still"), this);
    m_button->setMinimumWidth(126);
    m_buttonLayout->addWidget(m_button);

    m_layout->addLayout(m_lineLayout);
    m_layout->addLayout(m_buttonLayout);

    // Clicks go straight to the capture object, whose availability signal in turn enables or
    // disables the button.
    connect(m_button, &QPushButton::clicked, &m_capture, &APIStillCapture::captureStill);
    connect(&m_capture, &APIStillCaptureCallback::isAvailableChanged, m_button, &QWidget::setEnabled);
}

// Walks from switcher to pool to stills to still capture, stopping at the first step that fails. A
// null switcher or one without still capture unbinds the capture object and collapses the bar to
// height 0, leaving its space to the items.
void MediaPoolCaptureStillView::setSwitcher(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcherMediaPool> pool;
    COMPtr<IVynSwitcherStills> stills;
    COMPtr<IVynSwitcherStillCapture> capture;
    if (switcher && pool.queryFrom(switcher, IID_IVynSwitcherMediaPool) && pool->GetStills(stills.out()) == S_OK &&
        stills && capture.queryFrom(stills.get(), IID_IVynSwitcherStillCapture)) {
        m_capture.setInterface(capture.get());
        setFixedHeight(55);
    } else {
        m_capture.setInterface(nullptr);
        setFixedHeight(0);
    }
    m_capture.flush();
}

// The button keeps the margin in both cases, but the line is inset only while the pool fits. A
// margin of 25 insets the line by 25 on both sides; once the pool scrolls, the line spans the full
// width and the button stays at 25.
void MediaPoolCaptureStillView::setHorizontalMargin(int margin, bool scrollable)
{
    const QMargins line = m_lineLayout->contentsMargins();
    const int side = scrollable ? 0 : margin;
    m_lineLayout->setContentsMargins(side, line.top(), side, line.bottom());
    const QMargins button = m_buttonLayout->contentsMargins();
    m_buttonLayout->setContentsMargins(button.left(), button.top(), margin, button.bottom());
}

// --- MediaPoolView -------------------------------------------------------------------------------

MediaPoolView::MediaPoolView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_items = new MediaPoolItemsView(this);
    m_capture = new MediaPoolCaptureStillView(this);
    layout->addWidget(m_items);
    layout->addWidget(m_capture);
    // Nothing is lost by connecting after construction, because a layout without items emits no
    // margin.
    connect(m_items, &MediaPoolItemsView::horizontalMarginChanged, m_capture,
            &MediaPoolCaptureStillView::setHorizontalMargin);
}

void MediaPoolView::setSwitcher(IVynSwitcher* switcher)
{
    // Null unbinds both parts. If the capture bar then changes height, the items view is resized
    // and lays itself out again through resizeEvent().
    m_items->setSwitcher(switcher);
    m_capture->setSwitcher(switcher);
}
