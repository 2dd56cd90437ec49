/*
 * Turns palette kinds into items and keeps each item's header, body and contents in step.
 * SidebarModel::createItem asks the switcher what it offers, makes the items and announces header
 * and body by signal; the model owns the items until its destructor. An item builds its contents
 * widget when its body is first shown, and each change of the body's visibility is saved and
 * refreshes the M/E buttons. Block lists run from the model through setMEBlocks to
 * refreshMEBlocks, which picks the active model of the contents. The kinds at the end supply the
 * titles, hold the interfaces they need and build their contents.
 */
#include "SidebarModel.h"

#include "Settings.h"
#include "SidebarModelItems.h"
#include "SidebarModelTransitions.h"
#include "SidebarWidgetTransitions.h"
#include "SidebarUpstreamKeyContents.h"
#include "SidebarWidgetRecordAV.h"
#include "SidebarWidgetCapture.h"
#include "SidebarWidgetStillCapture.h"
#include "SidebarWidgetStreamRTMP.h"
#include "SidebarView.h"
#include "SidebarWidgetBase.h"
#include "SwitcherCapabilities.h"
#include "TimePaletteContents.h"
#include "VideoPaletteContents.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherRecordingAPI.h"

#include <QCoreApplication>
#include <QPair>

// ---- item ---------------------------------------------------------------------------------------

SidebarModelItem::SidebarModelItem(const QString& title)
    : m_name(title), m_header(new SidebarHeader(title)), m_body(new SidebarPalette)
{
    m_header->setBottomBorder(true);
    // Hidden before visibleChanged is connected. The other way round, this hide would save the
    // palette as closed, and restoreVisibility would read that back instead of the operator's last
    // state.
    m_body->hide();
    connect(m_header, &SidebarHeader::pressed, this, &SidebarModelItem::onHeaderPressed);
    connect(m_header, &SidebarHeader::meBlockPressed, this, &SidebarModelItem::onHeaderMeIndexPressed);
    connect(m_body, &QGraphicsObject::visibleChanged, this, &SidebarModelItem::onPaletteVisibilityChanged);
}

// A title used with a suffix needs a place marker: "Key %1" with "2" gives "Key 2". An empty
// suffix leaves the title as it is.
SidebarModelItem::SidebarModelItem(const QString& title, const QString& suffix)
    : SidebarModelItem(suffix.isEmpty() ? title : title.arg(suffix))
{
}

// The disconnect comes first so that no visibility report raised during the teardown can run a
// slot that uses the header, which is deleted before the body.
SidebarModelItem::~SidebarModelItem()
{
    // The body deletes its contents widget; the views hold only weak references.
    disconnect(m_body, nullptr, this, nullptr);
    delete m_header;
    delete m_body;
}

// Null until the body has been shown once, and also after that if createContents had nothing to
// give.
QWidget* SidebarModelItem::contents() const { return m_body->widget(); }

// Called at the end of a kind's own constructor, not in the base one: showing the body runs the
// virtual createContents, which needs the derived object and its members in place. If the stored
// state is hidden, nothing changes, so no signal comes and no contents are built.
void SidebarModelItem::restoreVisibility()
{
    m_body->setVisible(Settings::getInstance()->getPaletteVisibility(m_name));
}

// A press changes nothing here. It travels through the model's signal to the view's
// toggleVisibility, and a change of the body's visibility comes back in
// onPaletteVisibilityChanged.
void SidebarModelItem::onHeaderPressed() { emit visibilityToggled(m_body); }

void SidebarModelItem::onPaletteVisibilityChanged()
{
    const bool visible = m_body->isVisible();
    // A field of a closed palette lets the keyboard go for good: shown again, the palette would
    // hand it back to the field the operator last clicked.
    if (QWidget* field = !visible && m_body->widget() ? m_body->widget()->focusWidget() : nullptr)
        field->clearFocus();
    // Contents are built once and kept while the palette is closed. If createContents returned
    // null, it is asked again at the next show.
    if (visible && !m_body->widget()) {
        if (QWidget* w = createContents()) {
            w->setFocusPolicy(Qt::ClickFocus);
            m_body->setWidget(w);
        }
    }
    m_header->setBottomBorder(!visible);
    // The key is the title, so items with equal titles share one stored state.
    Settings::getInstance()->setPaletteVisibility(m_name, visible);
    // Blocks that arrived before the contents existed were only stored; this call brings them to
    // the widget just built.
    refreshMEBlocks();
}

// Does nothing for contents without switchable models, or before the first show. Two numberings
// meet here: m_blocks and m_chosen hold block numbers, while the header buttons and setActiveModel
// take a model's position. With models for blocks 0 and 2, block 2 is position 1, and block 1 has
// no position, which shows as a negative result.
void SidebarModelItem::refreshMEBlocks()
{
    auto* widget = qobject_cast<SidebarWidgetSwitchingModel*>(m_body->widget());
    if (!widget)
        return;
    // Models, header buttons and the page's blocks meet through the block each model stands for.
    m_header->setMeBlockNumbers(widget->modelBlocks());
    // A block chosen with the M/E buttons stays while the page still lists it.
    const bool keep = m_chosen != kNoBlock && widget->modelOfBlock(m_chosen) >= 0 && m_blocks.contains(m_chosen);
    // An empty list leaves the active model alone. So does a kept choice, because the button press
    // has already set both the model and the lit button.
    if (!m_blocks.isEmpty() && !keep) {
        m_chosen = kNoBlock;
        // The first listed block in small-screen mode, block 0 otherwise; outside small-screen
        // mode a block 0 without this palette's object gives way to the first listed block with
        // one. A block without one binds no other block's object.
        const int follows = m_smallScreen ? m_blocks.first() : 0;
        int active = widget->modelOfBlock(follows);
        // Suppose the page lists blocks 1 and 2 and the only model stands for block 2. Normally
        // block 0 gives -1, then block 1 gives -1 and block 2 gives position 0, which becomes
        // active. In small-screen mode block 1 is followed, the loop is skipped,
        // setMissingBlock(1) is called and -1 is passed as the lit button.
        for (int i = 0; active < 0 && !m_smallScreen && i < m_blocks.size(); ++i)
            active = widget->modelOfBlock(m_blocks[i]);
        if (active >= 0)
            widget->setActiveModel(active);
        else
            widget->setMissingBlock(follows);
        m_header->setMeBlockLit(active);
    }
    // Collects positions, not block numbers. The list stays empty for a closed palette, so its
    // header is given no M/E buttons to show.
    QList<int> listed;
    if (m_body->isVisible()) {
        for (int block : m_blocks) {
            const int model = widget->modelOfBlock(block);
            if (model >= 0)
                listed.append(model);
        }
    }
    m_header->setMeBlockVisible(listed);
}

// The index is a position among the models and is checked because at() requires a valid one. The
// block number is remembered instead, so that refreshMEBlocks can look it up in the page's list;
// the first non-empty list without it drops the choice.
void SidebarModelItem::onHeaderMeIndexPressed(int index)
{
    auto* widget = qobject_cast<SidebarWidgetSwitchingModel*>(m_body->widget());
    if (!widget || index < 0 || index >= widget->modelCount())
        return;
    m_chosen = widget->modelBlocks().at(index);
    widget->setActiveModel(index);
    m_header->setMeBlockLit(index);
}

void SidebarModelItem::setMEBlocks(QList<int> blocks)
{
    m_blocks = blocks;
    refreshMEBlocks();
}

// Only stored. The flag takes effect at the next refreshMEBlocks, which a new block list or a
// change of visibility brings about.
void SidebarModelItem::setSmallScreenMode(bool smallScreenMode) { m_smallScreen = smallScreenMode; }

// ---- model --------------------------------------------------------------------------------------

SidebarModel::SidebarModel(QObject* parent) : QObject(parent) {}

// The views are told to let go of headers and bodies before the items delete them.
SidebarModel::~SidebarModel()
{
    emit itemsCleared();
    const QList<SidebarModelItem*> items = m_items;
    m_items.clear();
    for (SidebarModelItem* item : items)
        delete item;
}

// Takes ownership of the item. Its constructor has already restored the visibility, so an open
// palette is announced with its contents in place, header first and then body.
void SidebarModel::connectItem(SidebarModelItem* item)
{
    m_items.append(item);
    connect(item, &SidebarModelItem::visibilityToggled, this, &SidebarModel::visibilityToggled);
    emit itemCreated(item->header());
    emit itemCreated(item->palette());
}

namespace {

// Calls each(item) for every object an iterator of the owner hands out, in order.
template <class Iter, class Item, class Owner, class Each> void forEach(Owner* owner, REFIID iteratorId, Each each)
{
    // A null owner or a failed CreateIterator means no calls at all, so callers treat a missing
    // interface like an empty list.
    COMPtr<Iter> iterator;
    if (!owner || owner->CreateIterator(iteratorId, iterator.outVoid()) != S_OK || !iterator)
        return;
    Item* item = nullptr;
    while (iterator->Next(&item) == S_OK && item) {
        // The reference that Next handed out is taken over and released after the call. A callback
        // that wants to keep the object must hold a reference of its own. Resetting item makes a
        // Next that succeeds without filling it end the loop.
        auto held = COMPtr<Item>::adopt(item);
        item = nullptr;
        each(held.get());
    }
}

// The context must match the one in the QT_TRANSLATE_NOOP marks below, or the lookup falls back to
// the source text.
QString trItem(const char* text) { return QCoreApplication::translate("SidebarModel", text); }

} // namespace

// One kind can yield no item, one or several, depending on what the switcher offers. Nothing
// checks for repeats: a second call with the same kind adds its palettes again.
void SidebarModel::createItem(SidebarModelItemId id, IVynSwitcher* switcher, MediaLibController* controller,
                              StreamMenu* menu)
{
    // Handled before the null check because this palette works on the controller and needs no
    // switcher.
    if (id == kSidebarCaptureVideo) {
        connectItem(new SidebarModelItemCapture(controller));
        return;
    }
    if (!switcher)
        return;
    switch (id) {
    case kSidebarColourGenerators:
        connectItem(new SidebarModelItemColourGenerators(switcher));
        break;
    case kSidebarTransitions:
        connectItem(new SidebarModelItemTransitions(switcher));
        break;
    case kSidebarFadeToBlack:
        connectItem(new SidebarModelItemFadeToBlack(switcher));
        break;
    case kSidebarQuadrels:
        connectItem(new SidebarModelItemQuadrels(switcher));
        break;
    case kSidebarTimecode:
        connectItem(new SidebarModelItemTimecode(switcher));
        break;
    case kSidebarMediaPlayers: {
        const unsigned count = SwitcherCapabilities::MediaPlayerCount(switcher);
        if (count >= 1)
            connectItem(new SidebarModelItemMediaPlayers(switcher, count));
        break;
    }
    case kSidebarDownstreamKeys:
        if (SwitcherCapabilities::HasDownstreamKeys(switcher))
            connectItem(new SidebarModelItemDownstreamKey(switcher, SwitcherCapabilities::DownstreamKeyCount(switcher)));
        break;
    case kSidebarTessara: {
        QList<COMPtr<IVynSwitcherInputTessara>> compositors;
        forEach<IVynSwitcherInputIterator, IVynSwitcherInput>(switcher, IID_IVynSwitcherInputIterator, [&](IVynSwitcherInput* input) {
            COMPtr<IVynSwitcherInputTessara> t;
            if (t.queryFrom(input, IID_IVynSwitcherInputTessara))
                compositors.append(t);
        });
        // The compositors are collected first because the numbering depends on their total: a
        // single one gets 0, which means a title without a number, while two get 1 and 2.
        for (int i = 0; i < compositors.size(); ++i)
            connectItem(new SidebarModelItemTessara(switcher, compositors[i].get(), compositors.size() == 1 ? 0 : i + 1));
        break;
    }
    case kSidebarUpstreamKeys: {
        // Group k: the k-th key of every block that has one, each with its block's number.
        using Group = QList<QPair<int, COMPtr<IVynSwitcherKey>>>;
        // Turns keys per block into blocks per key. If block 0 has keys A and B and block 1 has
        // key C, group 0 is (0, A), (1, C) and group 1 is (0, B), which makes two palettes, the
        // second for block 0 only.
        QList<Group> groups;
        int b = 0;
        forEach<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(switcher, IID_IVynSwitcherMixEffectBlockIterator,
                                            [&](IVynSwitcherMixEffectBlock* block) {
                                                int k = 0;
                                                forEach<IVynSwitcherKeyIterator, IVynSwitcherKey>(block, IID_IVynSwitcherKeyIterator,
                                                                         [&](IVynSwitcherKey* key) {
                                                                             // One append is enough: k restarts at 0 for each
                                                                             // block and grows by one per key, so the list is
                                                                             // never more than one group short.
                                                                             if (groups.size() <= k)
                                                                                 groups.append(Group());
                                                                             groups[k++].append(qMakePair(b, COMPtr<IVynSwitcherKey>(key)));
                                                                         });
                                                // Counted for blocks without keys too, so that the
                                                // number stays the block's position in the switcher.
                                                ++b;
                                            });
        for (int k = 0; k < groups.size(); ++k) {
            // These entries carry plain pointers. The groups keep the keys alive until the item's
            // constructor has taken its own references.
            QList<UpstreamKeyPaletteContents::BlockKey> keys;
            for (const auto& key : groups[k])
                keys.append({key.first, key.second.get()});
            connectItem(new SidebarModelItemUpstreamKey(switcher, keys, k));
        }
        break;
    }
    case kSidebarCaptureStill: {
        // The capture interface is reached from the switcher through the media pool and its
        // stills; if any step fails, there is no palette.
        COMPtr<IVynSwitcherMediaPool> pool;
        if (!pool.queryFrom(switcher, IID_IVynSwitcherMediaPool))
            break;
        IVynSwitcherStills* stillsOut = nullptr;
        if (pool->GetStills(&stillsOut) != S_OK || !stillsOut)
            break;
        auto stills = COMPtr<IVynSwitcherStills>::adopt(stillsOut);
        COMPtr<IVynSwitcherStillCapture> capture;
        if (capture.queryFrom(stills.get(), IID_IVynSwitcherStillCapture))
            connectItem(new SidebarModelItemCaptureStill(switcher, capture.get()));
        break;
    }
    case kSidebarRecordAV: {
        COMPtr<IVynSwitcherRecordAV> recorder;
        if (recorder.queryFrom(switcher, IID_IVynSwitcherRecordAV))
            connectItem(new SidebarModelItemRecordAV(switcher, recorder.get()));
        break;
    }
    case kSidebarStreamRTMP: {
        COMPtr<IVynSwitcherStreamRTMP> stream;
        // Without a menu the palette is left out even if the switcher can stream.
        if (menu && stream.queryFrom(switcher, IID_IVynSwitcherStreamRTMP))
            connectItem(new SidebarModelItemStreamRTMP(switcher, stream.get(), menu));
        break;
    }
    case kSidebarDisplayClock: {
        QList<COMPtr<IVynSwitcherDisplayClock>> clocks;
        forEach<IVynSwitcherInputIterator, IVynSwitcherInput>(switcher, IID_IVynSwitcherInputIterator, [&](IVynSwitcherInput* input) {
            COMPtr<IVynSwitcherInputAux> aux;
            COMPtr<IVynSwitcherDisplayClock> clock;
            // Only aux inputs that also offer a clock count, and each of them gets a palette of
            // its own.
            if (aux.queryFrom(input, IID_IVynSwitcherInputAux) && clock.queryFrom(aux.get(), IID_IVynSwitcherDisplayClock))
                clocks.append(clock);
        });
        for (const auto& clock : clocks)
            connectItem(new SidebarModelItemDisplayClock(switcher, clock.get()));
        break;
    }
    default:
        break;
    }
}

// Reaches the items present at the call, so the palettes are created first. A list equal to the
// last one is dropped without a refresh.
void SidebarModel::setActiveMEBlocks(QList<int> blocks)
{
    if (blocks == m_blocks)
        return;
    m_blocks = blocks;
    for (SidebarModelItem* item : m_items)
        item->setMEBlocks(m_blocks);
}

void SidebarModel::setSmallScreenMode(bool smallScreenMode)
{
    for (SidebarModelItem* item : m_items)
        item->setSmallScreenMode(smallScreenMode);
}

// ---- the kinds ----------------------------------------------------------------------------------

namespace {
// A count of 0 or 1 gives the singular, 2 or more the plural.
QString titled(const char* one, const char* many, unsigned count) { return trItem(count >= 2 ? many : one); }
} // namespace

// Shared base that keeps the switcher for createContents. It leaves restoreVisibility to the
// derived constructors, whose members are not yet set at this point.
SidebarModelItemHeaderOnly::SidebarModelItemHeaderOnly(const QString& title, IVynSwitcher* switcher)
    : SidebarModelItem(title), m_switcher(switcher)
{
}

SidebarModelItemColourGenerators::SidebarModelItemColourGenerators(IVynSwitcher* switcher)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Color Generators")), switcher)
{
    restoreVisibility();
}

SidebarModelItemMediaPlayers::SidebarModelItemMediaPlayers(IVynSwitcher* switcher, unsigned mediaPlayerCount)
    : SidebarModelItemHeaderOnly(titled(QT_TRANSLATE_NOOP("SidebarModel", "Media Player"),
                                        QT_TRANSLATE_NOOP("SidebarModel", "Media Players"), mediaPlayerCount),
                                 switcher)
{
    restoreVisibility();
}

SidebarModelItemTessara::SidebarModelItemTessara(IVynSwitcher* switcher, IVynSwitcherInputTessara* compositor,
                                                 int itemNumber)
    : SidebarModelItemHeaderOnly(itemNumber == 0 ? trItem(QT_TRANSLATE_NOOP("SidebarModel", "Tessara"))
                                                 : trItem(QT_TRANSLATE_NOOP("SidebarModel", "Tessara %L1")).arg(itemNumber),
                                 switcher),
      m_compositor(compositor),
      m_itemNumber(itemNumber)
{
    restoreVisibility();
}

// The index counts from 0 and the title from 1, so index 0 reads "Upstream Key 1".
SidebarModelItemUpstreamKey::SidebarModelItemUpstreamKey(
    IVynSwitcher* switcher, const QList<UpstreamKeyPaletteContents::BlockKey>& keysOfOneIndex, int keyIndex)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Upstream Key %L1")).arg(keyIndex + 1), switcher),
      m_keyIndex(keyIndex)
{
    // m_keys and m_blocks run in parallel: entry i of one belongs to entry i of the other. Both
    // must be filled before restoreVisibility, which may build the contents at once.
    for (const UpstreamKeyPaletteContents::BlockKey& k : keysOfOneIndex) {
        m_keys.append(COMPtr<IVynSwitcherKey>(k.key));
        m_blocks.append(k.block);
    }
    restoreVisibility();
}

QWidget* SidebarModelItemUpstreamKey::createContents()
{
    QList<UpstreamKeyPaletteContents::BlockKey> keys;
    // Pairs the two lists up again; the plain pointers stay valid because m_keys holds the
    // references.
    for (int i = 0; i < m_keys.size(); ++i)
        keys.append({m_blocks[i], m_keys[i].get()});
    return UpstreamKeyPaletteContents::build(m_switcher.get(), keys, m_keyIndex, this);
}

SidebarModelItemDownstreamKey::SidebarModelItemDownstreamKey(IVynSwitcher* switcher, unsigned downstreamKeyCount)
    : SidebarModelItemHeaderOnly(titled(QT_TRANSLATE_NOOP("SidebarModel", "Downstream Key"),
                                        QT_TRANSLATE_NOOP("SidebarModel", "Downstream Keys"), downstreamKeyCount),
                                 switcher)
{
    restoreVisibility();
}

SidebarModelItemFadeToBlack::SidebarModelItemFadeToBlack(IVynSwitcher* switcher)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Fade to Black")), switcher)
{
    restoreVisibility();
}

SidebarModelItemCapture::SidebarModelItemCapture(MediaLibController* controller)
    : SidebarModelItem(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Capture Video"))), m_controller(controller)
{
    restoreVisibility();
}

QWidget* SidebarModelItemCapture::createContents()
{
    auto* palette = new SidebarWidgetCapture;
    // Called even if there is no controller, since this item is also made without one.
    palette->connectToModel(m_controller.data());
    return palette;
}

SidebarModelItemCaptureStill::SidebarModelItemCaptureStill(IVynSwitcher* switcher, IVynSwitcherStillCapture* stillCapture)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Capture Still")), switcher),
      m_capture(stillCapture)
{
    restoreVisibility();
}

QWidget* SidebarModelItemCaptureStill::createContents() { return new SidebarWidgetStillCapture(m_capture.get()); }

SidebarModelItemQuadrels::SidebarModelItemQuadrels(IVynSwitcher* switcher)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Quadrels")), switcher)
{
    restoreVisibility();
}

SidebarModelItemTimecode::SidebarModelItemTimecode(IVynSwitcher* switcher)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Timecode Generator")), switcher)
{
    restoreVisibility();
}

QWidget* SidebarModelItemQuadrels::createContents() { return TimePaletteContents::quadrels(m_switcher.get(), this); }

QWidget* SidebarModelItemTimecode::createContents() { return TimePaletteContents::timecode(m_switcher.get(), this); }

SidebarModelItemRecordAV::SidebarModelItemRecordAV(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Record Stream")), switcher),
      m_recorder(recorder)
{
    restoreVisibility();
}

QWidget* SidebarModelItemRecordAV::createContents()
{
    // Null here leaves the body without contents, and its header still works.
    return m_recorder ? new SidebarWidgetRecordAV(m_switcher.get(), m_recorder.get()) : nullptr;
}

SidebarModelItemStreamRTMP::SidebarModelItemStreamRTMP(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* stream,
                                                       StreamMenu* menu)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Live Stream")), switcher),
      m_stream(stream),
      m_menu(menu)
{
    restoreVisibility();
}

QWidget* SidebarModelItemStreamRTMP::createContents()
{
    return m_stream ? new SidebarWidgetStreamRTMP(m_switcher.get(), m_stream.get(), m_menu) : nullptr;
}

// Every clock palette has the same title, so with several clocks they share one stored visibility.
SidebarModelItemDisplayClock::SidebarModelItemDisplayClock(IVynSwitcher* switcher, IVynSwitcherDisplayClock* clock)
    : SidebarModelItemHeaderOnly(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Counter")), switcher), m_clock(clock)
{
    restoreVisibility();
}

QWidget* SidebarModelItemDisplayClock::createContents()
{
    return TimePaletteContents::displayClock(m_switcher.get(), m_clock.get());
}

QWidget* SidebarModelItemColourGenerators::createContents()
{
    return VideoPaletteContents::colourGenerators(m_switcher.get(), this);
}

QWidget* SidebarModelItemMediaPlayers::createContents()
{
    // The player count only chose the title; the contents are built from the switcher itself.
    return VideoPaletteContents::mediaPlayers(m_switcher.get(), this);
}

QWidget* SidebarModelItemTessara::createContents()
{
    // The number is passed on as well, with 0 again standing for a single compositor.
    return VideoPaletteContents::tessara(m_switcher.get(), m_compositor.get(), m_itemNumber, this);
}

QWidget* SidebarModelItemDownstreamKey::createContents()
{
    return VideoPaletteContents::downstreamKeys(m_switcher.get(), this);
}

QWidget* SidebarModelItemFadeToBlack::createContents()
{
    return VideoPaletteContents::fadeToBlack(m_switcher.get(), this);
}

SidebarModelItemTransitions::SidebarModelItemTransitions(IVynSwitcher* switcher)
    : SidebarModelItem(trItem(QT_TRANSLATE_NOOP("SidebarModel", "Transitions"))), m_switcher(switcher)
{
    restoreVisibility();
}

// Makes one model per mix effect block, numbered in iterator order from 0. This runs inside the
// first show, after the constructor has set m_switcher.
QWidget* SidebarModelItemTransitions::createContents()
{
    QList<QObject*> models;
    int index = 0;
    forEach<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(
        m_switcher.get(), IID_IVynSwitcherMixEffectBlockIterator, [&](IVynSwitcherMixEffectBlock* block) {
            models.append(new SidebarModelTransitions(index++, m_switcher.get(), block, this));
        });
    // A switcher without blocks gets no widget, so refreshMEBlocks finds nothing to work on.
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetTransitions;
    // The models are set before the widget is returned, because refreshMEBlocks asks it for its
    // blocks right after it is placed in the body.
    widget->setModels(models);
    return widget;
}
