/*
 * Links the transition settings of one mix-effect block with the palette in both directions. Edits
 * arrive in the userChanged slots and go straight to the block's parameter interfaces, while
 * values come back through callback objects whose signals the style models pass on. Input choices
 * also run through an InputSourceModel, which translates between list rows and input ids.
 * SidebarModelTransitions queries the block for each style's interface and creates a model only
 * where the query succeeds. Its flush() reaches those models by slot name, so receivers have to be
 * connected before it is called.
 */
#include "SidebarModelTransitions.h"

#include "APITransitionParameters.h"
#include "InputSourceModel.h"
#include "UserModel.h"
#include "VynSwitcherCodes.h"

#include <QMetaObject>

namespace {

// The DVE style with a rate of its own. While it is current, flushRate() and userChangedRate()
// work on the logo rate instead of the ordinary one.
constexpr uint32_t kLogoWipe = VynFourCC("sglw");
// Limits the stinger's source list to media-player fills; the other styles pass 0 here and choose
// their inputs by availability mask.
constexpr uint32_t kMediaPlayerFill = VynFourCC("mpfl");

// The block's input availability mask, reached through one of its parameter interfaces.
bool blockMask(IUnknown* params, uint32_t* mask)
{
    // The parameter interface leads back to its block by a COM query, so the style models need no
    // block pointer. The reference is dropped on return, as only the mask is wanted.
    COMPtr<IVynSwitcherMixEffectBlock> block;
    if (!block.queryFrom(params, IID_IVynSwitcherMixEffectBlock))
        return false;
    // The mask counts only when this returns true; callers start it at 0 and build no source list
    // otherwise.
    return block->GetInputAvailabilityMask(mask) == S_OK;
}

// Makes the index current in the list and sends the input it names (-1 outside the list, which
// the switcher refuses).
template <class Send> void sendIndex(InputSourceModel* list, int index, Send send)
{
    // The order matters: currentInput() reads the row set here, so sending first would pass on the
    // previously chosen input. For index 2 the third row becomes current and its id is sent. The
    // caller's lambda picks the setter, which lets dip, wipe and both DVE lists share this.
    list->setCurrentIndex(index);
    send(list->currentInput());
}

} // namespace

// ---- mix ----------------------------------------------------------------------------------------

SidebarModelMixTransition::SidebarModelMixTransition(IVynSwitcher*, IVynSwitcherTransitionMixParameters* params,
                                                     QObject* parent)
    : QObject(parent), m_params(params), m_callback(new APITransitionMixParametersCallback(params, this))
{
    // The callback already reports frames, so its signal can be forwarded without a slot in
    // between.
    connect(m_callback, &APITransitionMixParametersCallback::rateChanged, this, &SidebarModelMixTransition::rateChanged);
}

void SidebarModelMixTransition::flush() { m_callback->flush(); }

// The frame count must not be negative, since the cast would turn -1 into 4294967295. The same
// holds for the other setters that take frames.
void SidebarModelMixTransition::userChangedRate(int frames) { m_params->SetRate(uint32_t(frames)); }

// ---- dip ----------------------------------------------------------------------------------------

SidebarModelDipTransition::SidebarModelDipTransition(IVynSwitcher* switcher, IVynSwitcherTransitionDipParameters* params,
                                                     QObject* parent)
    : QObject(parent), m_params(params), m_callback(new APITransitionDipParametersCallback(params, this))
{
    connect(m_callback, &APITransitionDipParametersCallback::rateChanged, this, &SidebarModelDipTransition::rateChanged);
    uint32_t mask = 0;
    // Without a readable mask m_sources stays null and the model handles the rate alone. For that
    // reason flush() and userChangedDipInput() test the pointer.
    if (blockMask(params, &mask)) {
        m_sources = new InputSourceModel(switcher, mask, 0, this);
        connect(m_sources, &InputSourceModel::activated, this, &SidebarModelDipTransition::dipInputChanged);
        connect(m_sources, &InputSourceModel::inputsChanged, this, &SidebarModelDipTransition::dipInputListChanged);
        // The switcher reports an input id but the palette needs a row. The id therefore goes to
        // the list, and dipInputChanged(int) is fed by the list's activated signal, not by the
        // callback.
        connect(m_callback, &APITransitionDipParametersCallback::dipInputChanged, m_sources,
                &InputSourceModel::setCurrentInput);
    }
}

void SidebarModelDipTransition::flush()
{
    // The list is flushed before the values so that the palette has its rows when the callback's
    // input id is turned into an index.
    if (m_sources)
        m_sources->flush();
    m_callback->flush();
}

void SidebarModelDipTransition::userChangedRate(int frames) { m_params->SetRate(uint32_t(frames)); }

void SidebarModelDipTransition::userChangedDipInput(int index)
{
    // Without a source list there is no row to translate, so the choice is dropped.
    if (m_sources)
        sendIndex(m_sources, index, [this](VynSwitcherInputId id) { m_params->SetInputDip(id); });
}

// ---- wipe ---------------------------------------------------------------------------------------

SidebarModelWipeTransition::SidebarModelWipeTransition(IVynSwitcher* switcher,
                                                       IVynSwitcherTransitionWipeParameters* params, QObject* parent)
    : QObject(parent), m_params(params), m_callback(new APITransitionWipeParametersCallback(params, this))
{
    using W = APITransitionWipeParametersCallback;
    using M = SidebarModelWipeTransition;
    // These values need no translation and pass from signal to signal. Only the border input,
    // wired further down, takes the way through a source list.
    connect(m_callback, &W::borderSizeChanged, this, &M::borderSizeChanged);
    connect(m_callback, &W::symmetryChanged, this, &M::symmetryChanged);
    connect(m_callback, &W::softnessChanged, this, &M::softnessChanged);
    connect(m_callback, &W::offsetChanged, this, &M::offsetChanged);
    connect(m_callback, &W::reverseChanged, this, &M::reverseChanged);
    connect(m_callback, &W::flipFlopChanged, this, &M::flipFlopChanged);
    connect(m_callback, &W::patternChanged, this, &M::patternChanged);
    connect(m_callback, &W::rateChanged, this, &M::rateChanged);
    uint32_t mask = 0;
    // As in the dip model, a failed mask query costs only the source list. The pattern, border
    // size, softness and other plain settings keep working.
    if (blockMask(params, &mask)) {
        m_sources = new InputSourceModel(switcher, mask, 0, this);
        connect(m_sources, &InputSourceModel::activated, this, &M::borderSourceChanged);
        connect(m_sources, &InputSourceModel::inputsChanged, this, &M::borderSourcesChanged);
        // An id from the switcher selects the row here, and the list then announces the index
        // through borderSourceChanged.
        connect(m_callback, &W::borderInputChanged, m_sources, &InputSourceModel::setCurrentInput);
    }
}

void SidebarModelWipeTransition::flush()
{
    if (m_sources)
        m_sources->flush();
    m_callback->flush();
}

void SidebarModelWipeTransition::userChangedRate(int frames) { m_params->SetRate(uint32_t(frames)); }
void SidebarModelWipeTransition::userChangedPattern(VynSwitcherPatternStyle pattern) { m_params->SetPattern(pattern); }
void SidebarModelWipeTransition::userChangedBorderSize(double size) { m_params->SetBorderSize(size); }
void SidebarModelWipeTransition::userChangedBorderSource(int index)
{
    if (m_sources)
        sendIndex(m_sources, index, [this](VynSwitcherInputId id) { m_params->SetInputBorder(id); });
}
void SidebarModelWipeTransition::userChangedSymmetry(double symmetry) { m_params->SetSymmetry(symmetry); }
void SidebarModelWipeTransition::userChangedSoftness(double soft) { m_params->SetSoftness(soft); }
void SidebarModelWipeTransition::userChangedOffset(double hOffset, double vOffset)
{
    // The interface sets the two axes separately although offsetChanged carries both, so one edit
    // makes two switcher calls, horizontal first.
    m_params->SetHorizontalOffset(hOffset);
    m_params->SetVerticalOffset(vOffset);
}
void SidebarModelWipeTransition::userChangedReverse(bool reverse) { m_params->SetReverse(reverse); }
void SidebarModelWipeTransition::userChangedFlipFlop(bool flipflop) { m_params->SetFlipFlop(flipflop); }

// ---- stinger ------------------------------------------------------------------------------------

const VynSwitcherStingerTransitionSource SidebarModelStingerTransition::kStingerSources[4] = {
    VynFourCC("smp1"), VynFourCC("smp2"), VynFourCC("smp3"), VynFourCC("smp4")};

// The source travels as one of four fixed codes and not as an input id, so the list only supplies
// names and the current row. It is created unconditionally, which spares the other methods a null
// test.
SidebarModelStingerTransition::SidebarModelStingerTransition(IVynSwitcher* switcher,
                                                             IVynSwitcherTransitionStingerParameters* params,
                                                             QObject* parent)
    : QObject(parent),
      m_params(params),
      m_callback(new APITransitionStingerParametersCallback(params, this)),
      m_sources(new InputSourceModel(switcher, 0, kMediaPlayerFill, this))
{
    using W = APITransitionStingerParametersCallback;
    using M = SidebarModelStingerTransition;
    // Goes through a slot of this class because the callback delivers a source code that first has
    // to become a list index.
    connect(m_callback, &W::sourceChanged, this, &M::onSourceChanged);
    connect(m_callback, &W::premultipliedChanged, this, &M::premultipliedEnabledChanged);
    connect(m_callback, &W::clipChanged, this, &M::clipChanged);
    connect(m_callback, &W::gainChanged, this, &M::gainChanged);
    connect(m_callback, &W::inverseChanged, this, &M::inverseChanged);
    connect(m_callback, &W::prerollChanged, this, &M::prerollChanged);
    connect(m_callback, &W::durationChanged, this, &M::durationChanged);
    connect(m_callback, &W::triggerPointChanged, this, &M::triggerPointChanged);
    connect(m_callback, &W::mixRateChanged, this, &M::mixRateChanged);
    // Only four media players can be a stinger's source.
    if (m_sources->inputCount() <= 4) {
        // Decided once, at construction. With 2 fills the list is connected and reaches the
        // palette; with 6 it is not, because rows 4 and 5 would have no entry in kStingerSources.
        // A later change in the number of inputs does not revisit the choice.
        m_sourceListWired = true;
        connect(m_sources, &InputSourceModel::inputsChanged, this, &M::sourcesChanged);
    }
}

void SidebarModelStingerTransition::flush()
{
    m_sources->flush();
    m_callback->flush();
}

void SidebarModelStingerTransition::userChangedSource(int index)
{
    // Keeps the lookup below inside the four-entry table. An index of -1, as from an empty
    // selection, or of 4 and above leaves both the list and the switcher unchanged.
    if (index < 0 || index > 3)
        return;
    // Only marks the row in the list. What is sent comes from kStingerSources, so row 2 sends the
    // code for "smp3" and not the id of the input shown there.
    m_sources->setCurrentIndex(index);
    m_params->SetSource(kStingerSources[index]);
}

void SidebarModelStingerTransition::onSourceChanged(VynSwitcherStingerTransitionSource source)
{
    // The four codes differ only in their last character, and the subtraction relies on VynFourCC
    // placing that character in the lowest byte, so that "smp3" lies 2 above "smp1" and gives
    // index 2. Widening to 64 bits first keeps the difference from overflowing for codes far away.
    const int64_t index = int64_t(int32_t(source)) - int64_t(int32_t(kStingerSources[0]));
    // A code outside the four, such as one for no source, emits nothing, and the palette keeps the
    // index it last received.
    if (index >= 0 && index <= 3)
        emit sourceChanged(int(index));
}

void SidebarModelStingerTransition::userChangedPremultiplied(bool on) { m_params->SetPreMultiplied(on); }
void SidebarModelStingerTransition::userChangedClip(double clip) { m_params->SetClip(clip); }
void SidebarModelStingerTransition::userChangedGain(double gain) { m_params->SetGain(gain); }
void SidebarModelStingerTransition::userChangedInverse(bool inverse) { m_params->SetInverse(inverse); }
void SidebarModelStingerTransition::userChangedPreroll(int frames) { m_params->SetPreroll(uint32_t(frames)); }
void SidebarModelStingerTransition::userChangedDuration(int frames) { m_params->SetClipDuration(uint32_t(frames)); }
void SidebarModelStingerTransition::userChangedTriggerPoint(int frames) { m_params->SetTriggerPoint(uint32_t(frames)); }
void SidebarModelStingerTransition::userChangedMixRate(int frames) { m_params->SetMixRate(uint32_t(frames)); }

// ---- DVE ----------------------------------------------------------------------------------------

SidebarModelDVETransition::SidebarModelDVETransition(IVynSwitcher* switcher, IVynSwitcherTransitionDVEParameters* params,
                                                     QObject* parent)
    : QObject(parent), m_params(params), m_callback(new APITransitionDVEParametersCallback(params, this))
{
    using W = APITransitionDVEParametersCallback;
    using M = SidebarModelDVETransition;
    connect(m_callback, &W::reverseChanged, this, &M::reverseChanged);
    connect(m_callback, &W::flipFlopChanged, this, &M::flipFlopChanged);
    connect(m_callback, &W::styleChanged, this, &M::styleChanged);
    connect(m_callback, &W::keyEnabledChanged, this, &M::keyEnabledChanged);
    connect(m_callback, &W::premultipliedEnabledChanged, this, &M::premultipliedEnabledChanged);
    connect(m_callback, &W::clipChanged, this, &M::clipChanged);
    connect(m_callback, &W::gainChanged, this, &M::gainChanged);
    connect(m_callback, &W::inverseChanged, this, &M::inverseChanged);
    // Which rate applies depends on the current style, so neither rate signal is forwarded
    // directly. Both trigger flushRate(), which ignores their arguments and reads the matching
    // value again.
    connect(m_callback, &W::rateChanged, this, &M::flushRate);
    connect(m_callback, &W::logoRateChanged, this, &M::flushRate);
    // A style change can swap one rate for the other without either value changing, so the rate
    // must be announced here too. Qt runs slots in connection order, so the palette hears the new
    // style before its rate.
    connect(m_callback, &W::styleChanged, this, &M::flushRate);

    // A mask that cannot be read lists every input.
    uint32_t fillMask = 0;
    // Fill and cut have separate masks, read from the DVE interface itself and not from the block.
    // A failed query does not suppress the list as it does for dip and wipe, so m_fill and m_cut
    // are always set.
    if (params->GetFillInputAvailabilityMask(&fillMask) != S_OK)
        fillMask = 0;
    uint32_t cutMask = 0;
    if (params->GetCutInputAvailabilityMask(&cutMask) != S_OK)
        cutMask = 0;
    m_fill = new InputSourceModel(switcher, fillMask, 0, this);
    m_cut = new InputSourceModel(switcher, cutMask, 0, this);
    connect(m_fill, &InputSourceModel::activated, this, &M::fillSourceChanged);
    connect(m_fill, &InputSourceModel::inputsChanged, this, &M::fillSourcesChanged);
    // Fill and cut are wired alike but to separate lists, since the same input may sit on
    // different rows when their masks differ.
    connect(m_callback, &W::fillSourceChanged, m_fill, &InputSourceModel::setCurrentInput);
    connect(m_cut, &InputSourceModel::activated, this, &M::cutSourceChanged);
    connect(m_cut, &InputSourceModel::inputsChanged, this, &M::cutSourcesChanged);
    connect(m_callback, &W::cutSourceChanged, m_cut, &InputSourceModel::setCurrentInput);
}

unsigned SidebarModelDVETransition::getNumSupportedStyles() const
{
    uint32_t count = 0;
    // The count is used only after S_OK, so a failed query reads as no styles at all.
    if (!m_params || m_params->GetNumSupportedStyles(&count) != S_OK)
        return 0;
    return count;
}

bool SidebarModelDVETransition::getSupportedStyles(unsigned* styles, unsigned count) const
{
    // The caller provides room for count entries, normally the number getNumSupportedStyles()
    // returned. On false the array contents are not to be used.
    return m_params && m_params->GetSupportedStyles(styles, count) == S_OK;
}

void SidebarModelDVETransition::flush()
{
    // Both lists come first, so the rows exist before the callback's fill and cut ids select one
    // of them.
    m_fill->flush();
    m_cut->flush();
    m_callback->flush();
}

// Reads the style afresh on each call because the connected signals carry different arguments.
// Since three signals lead here, a full flush can announce the same rate more than once, so
// receivers must tolerate repeats.
void SidebarModelDVETransition::flushRate()
{
    uint32_t style = 0;
    if (m_params->GetStyle(&style) != S_OK)
        return;
    uint32_t frames = 0;
    // Exactly one of the two rates is read. If either query fails nothing is emitted, and the
    // palette goes on showing the last rate instead of a false 0.
    const HRESULT r = style == kLogoWipe ? m_params->GetLogoRate(&frames) : m_params->GetRate(&frames);
    if (r == S_OK)
        emit rateChanged(int(frames));
}

// Asks the switcher for the style instead of remembering it, so the edit lands on the rate now in
// use. With the logo wipe current, 25 goes to SetLogoRate and the ordinary rate stays as it was;
// if the style cannot be read, nothing is written.
void SidebarModelDVETransition::userChangedRate(int frames)
{
    uint32_t style = 0;
    if (m_params->GetStyle(&style) != S_OK)
        return;
    if (style == kLogoWipe)
        m_params->SetLogoRate(uint32_t(frames));
    else
        m_params->SetRate(uint32_t(frames));
}

void SidebarModelDVETransition::userChangedReverse(bool on) { m_params->SetReverse(on); }
void SidebarModelDVETransition::userChangedFlipFlop(bool on) { m_params->SetFlipFlop(on); }
void SidebarModelDVETransition::userChangedStyle(VynSwitcherDVETransitionStyle style) { m_params->SetStyle(style); }
void SidebarModelDVETransition::userChangedFillSource(int index)
{
    // No null test is needed here or for the cut source, as the constructor creates both lists
    // unconditionally.
    sendIndex(m_fill, index, [this](VynSwitcherInputId id) { m_params->SetInputFill(id); });
}
void SidebarModelDVETransition::userChangedCutSource(int index)
{
    sendIndex(m_cut, index, [this](VynSwitcherInputId id) { m_params->SetInputCut(id); });
}
void SidebarModelDVETransition::userChangedKeyEnabled(bool on) { m_params->SetEnableKey(on); }
void SidebarModelDVETransition::userChangedPremultiplied(bool on) { m_params->SetPreMultiplied(on); }
void SidebarModelDVETransition::userChangedClip(double clip) { m_params->SetClip(clip); }
void SidebarModelDVETransition::userChangedGain(double gain) { m_params->SetGain(gain); }
void SidebarModelDVETransition::userChangedInverse(bool inverse) { m_params->SetInverse(inverse); }

// ---- one block ----------------------------------------------------------------------------------

namespace {
// Iface and iid must name the same interface: the query goes by iid while the result is used as
// Iface, and the compiler cannot check the pair.
template <class Model, class Iface>
Model* makeStyleModel(IVynSwitcher* switcher, IVynSwitcherMixEffectBlock* block, REFIID iid, QObject* parent)
{
    COMPtr<Iface> params;
    // A null block is caught before the query. A failed query means the block lacks the style, and
    // the null result becomes that style's null model.
    if (!block || !params.queryFrom(block, iid))
        return nullptr;
    // The local reference ends on return, so the model has to hold its own in m_params. All five
    // models share this parameter list, which is why the mix model accepts a switcher it does not
    // use.
    return new Model(switcher, params.get(), parent);
}
} // namespace

SidebarModelTransitions::SidebarModelTransitions(int meBlock, IVynSwitcher* switcher, IVynSwitcherMixEffectBlock* block,
                                                 QObject* parent)
    : QObject(parent), m_meBlock(meBlock)
{
    // Passing this as parent ties the models' lifetime to this object and also places them among
    // the children that flush() walks.
    m_mix = makeStyleModel<SidebarModelMixTransition, IVynSwitcherTransitionMixParameters>(
        switcher, block, IID_IVynSwitcherTransitionMixParameters, this);
    m_dip = makeStyleModel<SidebarModelDipTransition, IVynSwitcherTransitionDipParameters>(
        switcher, block, IID_IVynSwitcherTransitionDipParameters, this);
    m_wipe = makeStyleModel<SidebarModelWipeTransition, IVynSwitcherTransitionWipeParameters>(
        switcher, block, IID_IVynSwitcherTransitionWipeParameters, this);
    m_stinger = makeStyleModel<SidebarModelStingerTransition, IVynSwitcherTransitionStingerParameters>(
        switcher, block, IID_IVynSwitcherTransitionStingerParameters, this);
    m_dve = makeStyleModel<SidebarModelDVETransition, IVynSwitcherTransitionDVEParameters>(
        switcher, block, IID_IVynSwitcherTransitionDVEParameters, this);
    // The UserModel is shared by all blocks, so this signal also arrives for other ones and is
    // filtered in the slot.
    connect(UserModel::getInstance(), &UserModel::activeTransitionStyleChanged, this,
            &SidebarModelTransitions::onUserChangedActiveStyle);
}

void SidebarModelTransitions::onUserChangedActiveStyle(int meBlock, VynSwitcherTransitionStyle style)
{
    // Drops announcements for other blocks: with m_meBlock 1, a change in block 0 stops here.
    if (meBlock == m_meBlock)
        emit userChangedStyle(style);
}

void SidebarModelTransitions::flush()
{
    // Calls flush by name on each child, so it has to remain a slot or otherwise invokable in each
    // style model. Absent styles are simply not among the children, and a new style model parented
    // here is included without further code.
    for (QObject* child : children())
        QMetaObject::invokeMethod(child, "flush");
    // The active style is kept by the UserModel and not by a style model, so it needs its own
    // request. Its answer comes back through onUserChangedActiveStyle() and the block check there.
    UserModel::getInstance()->flushActiveTransitionStyle();
}
