/*
 * Runs the transition panel for one mix-effect block: it builds the buttons, sends the operator's
 * presses to the switcher and lights the buttons from what the switcher reports. setSwitcher drops
 * the old API objects, fetches the new ones, rebuilds the buttons to match and then flushes the
 * callbacks so that the fresh buttons pick up the current state. A press handler sends a request
 * and leaves the lamps alone; they change when a callback signal reaches one of the slots in the
 * second half, which mostly read the state again from the block and its parameters. CUT is the
 * exception, lit from outside through setCutLit. Without a switcher the block and parameter
 * pointers are null, and the handlers return early on that.
 */
#include "TransitionControlView.h"

#include "ColourPalette.h"
#include "SwitcherControlRateEdit.h"
#include "SwitcherPainter.h"
#include "UserModel.h"
#include "VynSwitcherAPI.h"

#include <QGridLayout>
#include <QPainter>
#include <QSignalMapper>
#include <QSpacerItem>

#include <algorithm>

namespace {

constexpr VynSwitcherTransitionStyle kMix = VynFourCC("mixx");
constexpr VynSwitcherTransitionStyle kDip = VynFourCC("dipp");
constexpr VynSwitcherTransitionStyle kWipe = VynFourCC("wipe");
constexpr VynSwitcherTransitionStyle kStinger = VynFourCC("stng");
constexpr VynSwitcherTransitionStyle kDVE = VynFourCC("dvee");
constexpr VynSwitcherDVETransitionStyle kGraphicLogoWipe = VynFourCC("sglw");
// Bit 1 of a selection mask stands for the background; the keys take the bits from 2 upwards, see
// transitionSelectionForKey.
constexpr VynSwitcherTransitionSelection kBackground = 1;

// The order is shared: m_styleButtons[i] belongs to kStyles[i], and styleTexts in populateButtons
// lists its captions in the same order. Changing one list without the others puts the wrong
// caption or lamp on a style.
const VynSwitcherTransitionStyle kStyles[] = {kMix, kDip, kWipe, kStinger, kDVE};

// Deletes a switching button with the overlay that draws it beside its parent.
void deleteWidget(QWidget* widget)
{
    // The overlay has to be fetched through the button, so it goes first, while the button still
    // exists. A spacer's layout item gives a null widget here, which the cast and the delete both
    // accept.
    if (auto* button = qobject_cast<SwitcherControlButton*>(widget))
        delete button->overlay();
    delete widget;
}

} // namespace

TransitionControlView::TransitionControlView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
{
    setObjectName(QStringLiteral("TransitionControlView"));
    // The panel stays disabled until setSwitcher receives a switcher.
    setEnabled(false);
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The three mappers live as long as the view and are connected once here, while the buttons
    // are replaced at each rebuild. QSignalMapper forgets a button's mapping when the button is
    // destroyed, so clearGrid has nothing to unmap.
    m_onAirMapper = new QSignalMapper(this);
    m_keyMapper = new QSignalMapper(this);
    m_styleMapper = new QSignalMapper(this);
    connect(m_onAirMapper, &QSignalMapper::mappedInt, this, &TransitionControlView::onOnAirButtonPressed);
    connect(m_keyMapper, &QSignalMapper::mappedInt, this, &TransitionControlView::onKeyButtonPressed);
    connect(m_styleMapper, &QSignalMapper::mappedInt, this, &TransitionControlView::onTransitionStyleButtonPressed);
}

TransitionControlView::~TransitionControlView() { destroyAPIObjects(); }

// The order matters. createAPIObjects reads m_switcher, so that is set first; populateButtons
// needs the key list and the stinger and DVE pointers to decide which buttons are enabled; and the
// flush comes last, because the slots skip buttons that don't exist yet. With a null switcher the
// existing buttons stay on screen, disabled along with the view.
void TransitionControlView::setSwitcher(IVynSwitcher* switcher)
{
    setEnabled(switcher != nullptr);
    m_switcher = COMPtr<IVynSwitcher>(switcher);
    destroyAPIObjects();
    if (!switcher)
        return;
    createAPIObjects();
    populateButtons();
    flushAPI();
}

// Key index 0 gives bit 2 and index 3 gives bit 16. An index outside 0..3 is clamped instead of
// reading past the table, so 7 also gives 16.
VynSwitcherTransitionSelection TransitionControlView::transitionSelectionForKey(int keyIndex)
{
    static const VynSwitcherTransitionSelection kBits[] = {2, 4, 8, 16};
    return kBits[std::max(0, std::min(3, keyIndex))];
}

// An index out of range, or a call before the first populateButtons, gives null.
SwitcherControlButton* TransitionControlView::onAirButton(int i) const { return m_onAirButtons.value(i, nullptr); }
SwitcherControlButton* TransitionControlView::keyButton(int i) const { return m_keyButtons.value(i, nullptr); }

// Gives null for a style without a button, and for any style while the panel has not been built.
SwitcherControlButton* TransitionControlView::styleButton(VynSwitcherTransitionStyle style) const
{
    for (int i = 0; i < m_styleButtons.size(); ++i)
        if (kStyles[i] == style)
            return m_styleButtons[i];
    return nullptr;
}

// Fills m_block, m_params, the callbacks and the key lists, and expects them to be empty on entry.
// If the block can't be found they stay null, and populateButtons then still draws the panel, with
// its key buttons disabled.
void TransitionControlView::createAPIObjects()
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    if (m_switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) != S_OK || !blocks)
        return;
    int position = 0;
    IVynSwitcherMixEffectBlock* raw = nullptr;
    while (blocks->Next(&raw) == S_OK && raw) {
        // Next hands over a reference, which adopt takes without adding another; wrapping it as an
        // ordinary pointer would leak one per block. Clearing raw makes the loop's test depend on
        // the next call's result, not on the previous block.
        auto block = COMPtr<IVynSwitcherMixEffectBlock>::adopt(raw);
        raw = nullptr;
        // The index counts from 0 in the iterator's order: m_meIndex 1 picks the second block. An
        // index past the last block leaves m_block null.
        if (position++ == m_meIndex)
            m_block = block;
    }
    if (!m_block)
        return;
    // The block is dropped when its parameters are missing, so later code finds either both
    // pointers or neither.
    if (!m_params.queryFrom(m_block.get(), IID_IVynSwitcherTransitionParameters)) {
        m_block.reset();
        return;
    }

    m_transitionCallback.reset(new APITransitionCallback(m_block.get()));
    APITransitionCallback* transition = m_transitionCallback.data();
    connect(transition, &APITransitionCallback::framesRemainingChanged, this,
            &TransitionControlView::onTransitionFramesRemainingChanged);
    connect(transition, &APITransitionCallback::inTransitionChanged, this, &TransitionControlView::onInTransitionChanged);
    // An on-air lamp also depends on whether a transition is running, so the start and end of one
    // must refresh the lamps as well as a change on the key itself.
    connect(transition, &APITransitionCallback::inTransitionChanged, this, &TransitionControlView::onAirParameterChanged);
    connect(transition, &APITransitionCallback::inTransitionChanged, this,
            &TransitionControlView::transitionRateEnableDisable);
    connect(transition, &APITransitionCallback::previewTransitionChanged, this,
            &TransitionControlView::onPreviewTransitionChanged);

    m_paramsCallback.reset(new APITransitionParametersCallback(m_params.get()));
    APITransitionParametersCallback* params = m_paramsCallback.data();
    connect(params, &APITransitionParametersCallback::styleChanged, this, &TransitionControlView::onTransitionStylesChange);
    connect(params, &APITransitionParametersCallback::nextStyleChanged, this,
            &TransitionControlView::onTransitionStylesChange);
    // The rate field is locked for some next styles, so it has to follow the next style as well as
    // the start and end of a transition.
    connect(params, &APITransitionParametersCallback::nextStyleChanged, this,
            &TransitionControlView::transitionRateEnableDisable);
    connect(params, &APITransitionParametersCallback::nextStyleChanged, this,
            &TransitionControlView::onTransitionSelectionsChange);
    connect(params, &APITransitionParametersCallback::selectionChanged, this,
            &TransitionControlView::onTransitionSelectionsChange);
    // This wrapper reports a change of the next selection on its own signal, not as a next-style
    // change: the next-transition buttons follow it there.
    connect(params, &APITransitionParametersCallback::nextSelectionChanged, this,
            &TransitionControlView::onTransitionSelectionsChange);

    COMPtr<IVynSwitcherKeyIterator> keys;
    if (m_block->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid()) == S_OK && keys) {
        IVynSwitcherKey* rawKey = nullptr;
        int j = 0;
        while (keys->Next(&rawKey) == S_OK && rawKey) {
            auto key = COMPtr<IVynSwitcherKey>::adopt(rawKey);
            rawKey = nullptr;
            QSharedPointer<APIKeyCallback> callback(new APIKeyCallback(key.get(), j++));
            connect(callback.data(), &APIKeyCallback::onAirChanged, this, &TransitionControlView::onAirParameterChanged);
            // The key and its callback are appended together, so both lists keep the same length
            // and order. destroyAPIObjects relies on this when it shrinks them in step.
            m_keys.append(key);
            m_keyCallbacks.append(callback);
        }
    }

    // Any of these may stay null when the block does not offer the interface. The results are not
    // checked here; the code that uses each pointer tests it first.
    m_mix.queryFrom(m_block.get(), IID_IVynSwitcherTransitionMixParameters);
    m_dip.queryFrom(m_block.get(), IID_IVynSwitcherTransitionDipParameters);
    m_wipe.queryFrom(m_block.get(), IID_IVynSwitcherTransitionWipeParameters);
    m_dve.queryFrom(m_block.get(), IID_IVynSwitcherTransitionDVEParameters);
    m_stinger.queryFrom(m_block.get(), IID_IVynSwitcherTransitionStingerParameters);
}

// Each callback is released before the interface it was created with: the key callback before its
// key, then the parameter and transition callbacks before m_params and m_block. Calling it with
// nothing created does no harm, which setSwitcher uses on its first call.
void TransitionControlView::destroyAPIObjects()
{
    m_stinger.reset();
    m_dve.reset();
    m_wipe.reset();
    m_dip.reset();
    m_mix.reset();
    while (!m_keyCallbacks.isEmpty()) {
        m_keyCallbacks.removeLast();
        m_keys.removeLast();
    }
    m_paramsCallback.reset();
    m_transitionCallback.reset();
    m_params.reset();
    m_block.reset();
}

void TransitionControlView::clearGrid()
{
    // takeAt passes ownership of the item to the caller, and deleting a layout item does not
    // delete its widget, so both are deleted here.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        deleteWidget(item->widget());
        delete item;
    }
    // The borders are never added to the layout, so the loop above does not reach them.
    delete m_upperBorder;
    m_upperBorder = nullptr;
    delete m_lowerBorder;
    m_lowerBorder = nullptr;
    // The widgets behind these pointers are gone now. Emptying the lists and nulling the pointers
    // is what lets the slots detect that a button is missing.
    m_onAirButtons.clear();
    m_keyButtons.clear();
    m_styleButtons.clear();
    m_bkgd = m_prevTrans = m_cut = m_auto = nullptr;
    m_rate = nullptr;
}

void TransitionControlView::populateButtons()
{
    clearGrid();
    const int keyCount = m_keys.size();
    // Columns needed between the outer spacers: BKGD plus one per key, but at least 5 for the five
    // style buttons. With 2 keys that is max(3, 5) = 5, which puts the right-hand spacer in column
    // 6.
    const int span = std::max(keyCount + 1, 5);

    auto* next = new SwitcherControlLabel(tr("Next Transition", "next transition"), this, ColourPalette::kFoggyGrey);
    next->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Four key columns are drawn whatever the block has, so the panel keeps its shape. Buttons
    // beyond the block's keys are disabled and get no mapping, so the mappers emit nothing for
    // them.
    for (int i = 0; i < 4; ++i) {
        auto* onAir = new SwitcherControlButton(tr("ON\nAIR", "next transition"), this);
        auto* key = new SwitcherControlButton(tr("KEY %L1", "next transition").arg(i + 1), this);
        connect(onAir, &QAbstractButton::pressed, m_onAirMapper, qOverload<>(&QSignalMapper::map));
        connect(key, &QAbstractButton::pressed, m_keyMapper, qOverload<>(&QSignalMapper::map));
        if (i < keyCount) {
            m_onAirMapper->setMapping(onAir, i);
            m_keyMapper->setMapping(key, i);
        } else {
            onAir->setEnabled(false);
            key->setEnabled(false);
        }
        m_onAirButtons.append(onAir);
        m_keyButtons.append(key);
    }

    m_bkgd = new SwitcherControlButton(tr("BKGD", "next transition"), this);
    m_bkgd->setDoubleClickEnabled(true);
    connect(m_bkgd, &QAbstractButton::pressed, this, &TransitionControlView::onBkgdButtonClicked);
    connect(m_bkgd, &SwitcherControlButton::doubleClicked, this, &TransitionControlView::onBkgdButtonDoubleClicked);

    auto* styleLabel =
        new SwitcherControlLabel(tr("Transition Style", "transition style"), this, ColourPalette::kFoggyGrey);
    styleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QString styleTexts[] = {tr("MIX", "transition style"), tr("DIP", "transition style"),
                                  tr("WIPE", "transition style"), tr("STING", "transition style"),
                                  tr("DVE", "transition style")};
    for (int i = 0; i < 5; ++i) {
        auto* button = new SwitcherControlButton(styleTexts[i], this);
        // The stinger and DVE buttons are usable only if the block gave their parameter interface;
        // the other three styles are not checked.
        if (kStyles[i] == kStinger)
            button->setEnabled(bool(m_stinger));
        else if (kStyles[i] == kDVE)
            button->setEnabled(bool(m_dve));
        connect(button, &QAbstractButton::pressed, m_styleMapper, qOverload<>(&QSignalMapper::map));
        // The style code itself is the mapper's id. It travels as an int and is cast back to
        // unsigned in onTransitionStyleButtonPressed.
        m_styleMapper->setMapping(button, int(kStyles[i]));
        m_styleButtons.append(button);
    }

    m_prevTrans = new SwitcherControlButton(tr("PREV\nTRANS", "transition style"), this);
    m_cut = new SwitcherControlButton(tr("CUT", "transition style"), this);
    m_auto = new SwitcherControlButton(tr("AUTO", "transition style"), this);
    connect(m_prevTrans, &QAbstractButton::pressed, this, &TransitionControlView::onPrevTransButtonPressed);
    connect(m_cut, &QAbstractButton::pressed, this, &TransitionControlView::onCutButtonPressed);
    connect(m_auto, &QAbstractButton::pressed, this, &TransitionControlView::onAutoButtonPressed);
    m_rate = new SwitcherControlRateEdit(this);
    connect(m_rate, &SwitcherControlRateEdit::rateChanged, this, &TransitionControlView::onTransitionRateChange);
    // The CUT button is new and the switcher callbacks here do not light it, so the last known
    // lamp state is put back from m_cutLit.
    setCutLit(m_cutLit);

    // Row 0: the caption between two spacers; rows 1 and 3: the next-transition buttons.
    m_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    m_layout->addWidget(next, 0, 1, 1, -1, Qt::AlignLeft);
    m_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, span + 1);
    for (int i = 0; i < 4; ++i)
        m_layout->addWidget(m_onAirButtons[i], 1, i + 2);
    m_layout->addItem(new QSpacerItem(40, 52, QSizePolicy::Expanding, QSizePolicy::Maximum), 2, 1);
    m_layout->setRowMinimumHeight(2, 0);
    m_layout->setRowStretch(2, 100);
    m_layout->addWidget(m_bkgd, 3, 1);
    for (int i = 0; i < 4; ++i)
        m_layout->addWidget(m_keyButtons[i], 3, i + 2);
    m_layout->addItem(new QSpacerItem(40, 40, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 1, 1, span);
    m_layout->setRowStretch(4, 100);
    m_layout->addWidget(styleLabel, 5, 1, 1, -1, Qt::AlignLeft);
    for (int i = 0; i < 5; ++i)
        m_layout->addWidget(m_styleButtons[i], 6, i + 1);
    m_layout->addItem(new QSpacerItem(40, 52, QSizePolicy::Expanding, QSizePolicy::Maximum), 7, 1, 1, span);
    m_layout->setRowStretch(7, 100);
    m_layout->setRowMinimumHeight(7, 0);
    m_layout->addWidget(m_prevTrans, 8, 1);
    m_layout->addWidget(m_cut, 8, 3);
    m_layout->addWidget(m_auto, 8, 4);
    m_layout->addWidget(m_rate, 8, 5);

    // The upper border groups the on-air, BKGD and key buttons, the lower one the style and action
    // buttons. The borders are not drawn by the layout but by paintEvent.
    m_upperBorder = new SwitcherControlBorder(this, this);
    m_lowerBorder = new SwitcherControlBorder(this, this);
    for (SwitcherControlButton* b : m_onAirButtons)
        m_upperBorder->addWidget(b);
    m_upperBorder->addWidget(m_bkgd);
    for (SwitcherControlButton* b : m_keyButtons)
        m_upperBorder->addWidget(b);
    for (SwitcherControlButton* b : m_styleButtons)
        m_lowerBorder->addWidget(b);
    for (SwitcherControlButton* b : {m_prevTrans, m_cut, m_auto})
        m_lowerBorder->addWidget(b);
}

void TransitionControlView::flushAPI()
{
    if (m_transitionCallback)
        m_transitionCallback->flush();
    if (m_paramsCallback)
        m_paramsCallback->flush();
    for (const QSharedPointer<APIKeyCallback>& key : m_keyCallbacks)
        key->flush();
}

// The state is remembered even when there is no button yet, so that populateButtons can apply it
// later.
void TransitionControlView::setCutLit(bool lit)
{
    m_cutLit = lit;
    if (m_cut)
        m_cut->setStyle(lit ? SwitcherControlButton::Red : SwitcherControlButton::Clear, false);
}

// ---- actions ---------------------------------------------------------------------------------

void TransitionControlView::onOnAirButtonPressed(int index)
{
    // After destroyAPIObjects the key list is empty while the buttons may still exist, so this
    // test also covers a press without a switcher.
    if (index < 0 || index >= m_keys.size())
        return;
    // The state to invert is read from the key, not from the lamp: during a transition the lamp
    // can be lit for a key that is not on air.
    bool onAir = false;
    if (m_keys[index]->GetOnAir(&onAir) != S_OK)
        return;
    m_keys[index]->SetOnAir(!onAir);
}

void TransitionControlView::onKeyButtonPressed(int index) { toggleTransitionSelection(transitionSelectionForKey(index)); }

void TransitionControlView::onBkgdButtonClicked() { toggleTransitionSelection(kBackground); }

// Flips the given bits in the next selection and leaves the rest. With BKGD and KEY 1 selected the
// mask is 3, and pressing KEY 1 gives 3 ^ 2 = 1, background alone.
void TransitionControlView::toggleTransitionSelection(VynSwitcherTransitionSelection bits)
{
    if (!m_block || !m_params)
        return;
    uint32_t next = 0;
    if (m_params->GetNextTransitionSelection(&next) != S_OK)
        return;
    m_params->SetNextTransitionSelection(next ^ bits);
}

// Selects the keys now on air for the next transition, or the background if there are none. The
// result replaces the selection instead of toggling it, so a toggle sent by an earlier press of
// the same button does not show in it. If any key can't be read nothing is sent, rather than a
// partial selection.
void TransitionControlView::onBkgdButtonDoubleClicked()
{
    if (!m_params)
        return;
    uint32_t selection = 0;
    for (const COMPtr<IVynSwitcherKey>& key : m_keys) {
        bool onAir = false;
        if (key->GetOnAir(&onAir) != S_OK)
            return;
        if (!onAir)
            continue;
        // The bits come from the key itself here, not from transitionSelectionForKey.
        uint32_t mask = 0;
        if (key->GetTransitionSelectionMask(&mask) != S_OK)
            return;
        selection |= mask;
    }
    m_params->SetNextTransitionSelection(selection ? selection : kBackground);
}

void TransitionControlView::onTransitionStyleButtonPressed(int style)
{
    if (!m_params)
        return;
    if (m_params->SetNextTransitionStyle(uint32_t(style)) == S_OK)
        m_pendingStyle = style;
}

void TransitionControlView::onPrevTransButtonPressed()
{
    if (!m_block)
        return;
    bool preview = false;
    if (m_block->GetPreviewTransition(&preview) != S_OK)
        return;
    m_block->SetPreviewTransition(!preview);
}

void TransitionControlView::onCutButtonPressed()
{
    if (m_block)
        m_block->PerformCut();
}

void TransitionControlView::onAutoButtonPressed()
{
    if (m_block)
        m_block->PerformAutoTransition();
}

void TransitionControlView::onTransitionRateChange(int frames) { setRateForNextTransitionStyle(frames); }

// The rate belongs to a style, so the next style is read first and decides which parameter object
// receives it. A stinger matches no branch, and a style whose interface is null is skipped; in
// both cases the value is dropped.
void TransitionControlView::setRateForNextTransitionStyle(int frames)
{
    // A negative count would wrap in the unsigned cast below: -1 would become 4294967295 frames.
    if (!m_params || frames < 0)
        return;
    uint32_t style = 0;
    if (m_params->GetNextTransitionStyle(&style) != S_OK)
        return;
    const uint32_t rate = uint32_t(frames);
    if (style == kMix) {
        if (m_mix)
            m_mix->SetRate(rate);
    } else if (style == kDip) {
        if (m_dip)
            m_dip->SetRate(rate);
    } else if (style == kWipe) {
        if (m_wipe)
            m_wipe->SetRate(rate);
    } else if (style == kDVE && m_dve) {
        // A DVE transition keeps two rates, and the graphic logo wipe uses its own. Sending to the
        // wrong one would leave the rate in use unchanged.
        uint32_t dveStyle = 0;
        if (m_dve->GetStyle(&dveStyle) != S_OK)
            return;
        if (dveStyle == kGraphicLogoWipe)
            m_dve->SetLogoRate(rate);
        else
            m_dve->SetRate(rate);
    }
}

// ---- looks -----------------------------------------------------------------------------------

void TransitionControlView::setButtonOfMapper(QSignalMapper* mapper, int id, bool lit, SwitcherControlButton::Color colour,
                                              bool flashing)
{
    // An id without a button gives null and is passed over. This is how the loops over m_keys cope
    // with a block of more than four keys: the fifth has id 4, which is never mapped.
    if (auto* button = qobject_cast<SwitcherControlButton*>(mapper->mapping(id)))
        button->setStyle(lit ? colour : SwitcherControlButton::Clear, flashing);
}

int TransitionControlView::callbackKeyIndex() const
{
    const QObject* from = sender();
    for (int i = 0; i < m_keyCallbacks.size(); ++i)
        if (m_keyCallbacks[i].data() == from)
            return i;
    return -1;
}

// A key's lamp is red when the key is on air, or when it takes part in the transition that is
// running. For example, KEY 2 is off air and the current selection is 4: it lights as soon as the
// transition starts. The current selection is used, since the next one may already have been
// changed for the following transition.
void TransitionControlView::onAirParameterChanged()
{
    if (!m_params || m_keys.isEmpty() || !m_block)
        return;
    bool inTransition = false;
    uint32_t selection = 0;
    if (m_block->GetInTransition(&inTransition) != S_OK || m_params->GetTransitionSelection(&selection) != S_OK)
        return;
    for (int i = 0; i < m_keys.size(); ++i) {
        bool onAir = false;
        // A key that can't be read keeps its old lamp, and the others are still updated.
        if (m_keys[i]->GetOnAir(&onAir) != S_OK)
            continue;
        const bool lit = onAir || (inTransition && (selection & transitionSelectionForKey(i)));
        setButtonOfMapper(m_onAirMapper, i, lit, SwitcherControlButton::Red, false);
    }
}

// The lamps show the next selection, and the lit ones flash while it differs from the current one.
// With current 1 and next 3, BKGD and KEY 1 are both yellow and both flash.
void TransitionControlView::onTransitionSelectionsChange()
{
    if (!m_params)
        return;
    uint32_t current = 0, next = 0;
    if (m_params->GetTransitionSelection(&current) != S_OK || m_params->GetNextTransitionSelection(&next) != S_OK)
        return;
    const bool differ = current != next;
    for (int i = 0; i < m_keys.size(); ++i)
        setButtonOfMapper(m_keyMapper, i, next & transitionSelectionForKey(i), SwitcherControlButton::Yellow, differ);
    if (m_bkgd)
        m_bkgd->setStyle((next & kBackground) ? SwitcherControlButton::Yellow : SwitcherControlButton::Clear, differ);
}

void TransitionControlView::onTransitionStylesChange()
{
    if (!m_params)
        return;
    uint32_t current = 0, next = 0;
    if (m_params->GetTransitionStyle(&current) != S_OK || m_params->GetNextTransitionStyle(&next) != S_OK)
        return;
    // The current style flashes while another one is waiting as next, and the waiting one is lit
    // steadily. With MIX current and DIP next, MIX flashes and DIP is steady; once both are the
    // same style, that one button is steady.
    for (int i = 0; i < m_styleButtons.size(); ++i) {
        const uint32_t style = kStyles[i];
        if (style == current)
            m_styleButtons[i]->setStyle(SwitcherControlButton::Yellow, current != next);
        else if (style == next)
            m_styleButtons[i]->setStyle(SwitcherControlButton::Yellow, false);
        else
            m_styleButtons[i]->setStyle(SwitcherControlButton::Clear, false);
    }
    if (m_pendingStyle == 0 || uint32_t(m_pendingStyle) == current)
        UserModel::getInstance()->setActiveTransitionStyle(m_meIndex, current);
    if (current == next)
        m_pendingStyle = -1;
}

// The rate field doubles as the countdown, showing the frames left as the switcher reports them.
void TransitionControlView::onTransitionFramesRemainingChanged(int frames)
{
    if (m_rate)
        m_rate->setRate(frames);
}

void TransitionControlView::onInTransitionChanged(bool inTransition)
{
    if (m_auto)
        m_auto->setStyle(inTransition ? SwitcherControlButton::Red : SwitcherControlButton::Clear, false);
}

void TransitionControlView::onPreviewTransitionChanged(bool previewTransition)
{
    if (m_prevTrans)
        m_prevTrans->setStyle(previewTransition ? SwitcherControlButton::Red : SwitcherControlButton::Clear, false);
}

// The field is locked during a transition, when it shows the remaining frames, and for a stinger,
// for which setRateForNextTransitionStyle has no rate to set. If either value can't be read the
// field keeps its state.
void TransitionControlView::transitionRateEnableDisable()
{
    if (!m_params || !m_block || !m_rate)
        return;
    uint32_t next = 0;
    bool inTransition = false;
    if (m_params->GetNextTransitionStyle(&next) != S_OK || m_block->GetInTransition(&inTransition) != S_OK)
        return;
    m_rate->setEnabled(!inTransition && next != kStinger);
}

void TransitionControlView::paintEvent(QPaintEvent*)
{
    {
        // The inner scope ends this painter before the borders draw, because Qt allows one active
        // painter on a widget at a time. The background must be filled first or it would cover the
        // borders.
        QPainter painter(this);
        painter.fillRect(rect(), ColourPalette::kBackgroundColour);
    }
    if (m_upperBorder)
        m_upperBorder->drawOnto(this);
    if (m_lowerBorder)
        m_lowerBorder->drawOnto(this);
}
