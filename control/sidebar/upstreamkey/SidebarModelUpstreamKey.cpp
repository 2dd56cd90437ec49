/*
 * Connects one keyer's API objects with its palette. Each sub-model derives from a callback
 * wrapper whose signals carry the switcher's values to the view, and adds slots that write
 * operator input to the API without keeping a copy. SidebarModelUpstreamKey asks the key which
 * parameter interfaces it has, creates sub-models for those, and adds the input lists, the video
 * mode and the transition preview of its mix effect block. Parts can thus be absent, which is why
 * flush() and userReset() test them. Views connect first and call flush() afterwards to receive
 * the initial values.
 */
#include "SidebarModelUpstreamKey.h"

#include "APIMixEffectBlock.h"
#include "APISwitcher.h"
#include "InputSourceModel.h"
#include "Settings.h"
#include "SidebarChangedParts.h"
#include "VideoModes.h"
#include "VynSwitcherPrivate.h"

#include <QCoreApplication>

#include <cmath>

namespace {
// Packs four characters with the first in the highest byte: "none" becomes 0x6E6F6E65. The array
// reference of length 5 accepts only literals of four characters plus the terminator, so a code of
// the wrong length does not compile.
constexpr uint32_t Code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Gives an empty pointer when the key is null or lacks the interface, so the constructor can query
// and test in one if. The reset drops whatever a failed call may have left in the pointer.
template <class I>
COMPtr<I> queryKey(IVynSwitcherKey* key, REFIID iid)
{
    COMPtr<I> out;
    if (!key || key->QueryInterface(iid, out.outVoid()) != S_OK)
        out.reset();
    return out;
}
} // namespace

// A row's position is the index that the view shows and sends back, so the names in flush(),
// onBorderBevelChanged() and userChangedBorderBevelIndex() all depend on this order. The latter
// two also have the row count written in as 4 and 3. The macro only marks the names for
// translation; flush() translates them.
const SidebarBorderBevel kBorderBevels[4] = {
    {Code("none"), QT_TRANSLATE_NOOP("border bevel", "No Bevel")},
    {Code("inot"), QT_TRANSLATE_NOOP("border bevel", "Bevel In Out")},
    {Code("inin"), QT_TRANSLATE_NOOP("border bevel", "Bevel In")},
    {Code("otot"), QT_TRANSLATE_NOOP("border bevel", "Bevel Out")},
};

// ---- Luma ----------------------------------------------------------------------------------

SidebarModelUpstreamLumaKey::SidebarModelUpstreamLumaKey(IVynSwitcherKeyLumaParameters* parameters, QObject* parent)
    : APIKeyLumaParametersCallback(parameters, parent), m_parameters(parameters)
{
}

// As in the other sub-models, the value goes to the API unchanged, the result code is ignored and
// no signal is emitted here; what the view shows comes from the callback's signals.
void SidebarModelUpstreamLumaKey::userChangedPremultiplied(bool on) { m_parameters->SetPreMultiplied(on); }
void SidebarModelUpstreamLumaKey::userChangedClip(double clip) { m_parameters->SetClip(clip); }
void SidebarModelUpstreamLumaKey::userChangedGain(double gain) { m_parameters->SetGain(gain); }
void SidebarModelUpstreamLumaKey::userChangedInverse(bool inverse) { m_parameters->SetInverse(inverse); }

// ---- Chroma --------------------------------------------------------------------------------

SidebarModelUpstreamChromaKey::SidebarModelUpstreamChromaKey(IVynSwitcherKeyChromaParameters* parameters,
                                                             QObject* parent)
    : APIKeyChromaParametersCallback(parameters, parent), m_parameters(parameters)
{
}

// This model exists only for keys that do not report advanced chroma support; the keyer's
// constructor creates one kind or the other.
void SidebarModelUpstreamChromaKey::userChangedHue(double hue) { m_parameters->SetHue(hue); }
void SidebarModelUpstreamChromaKey::userChangedGain(double gain) { m_parameters->SetGain(gain); }
void SidebarModelUpstreamChromaKey::userChangedYSuppress(double ySuppress) { m_parameters->SetYSuppress(ySuppress); }
void SidebarModelUpstreamChromaKey::userChangedLift(double lift) { m_parameters->SetLift(lift); }
void SidebarModelUpstreamChromaKey::userChangedNarrow(bool narrow) { m_parameters->SetNarrow(narrow); }

// ---- Advanced chroma -----------------------------------------------------------------------

SidebarModelUpstreamAdvancedChromaKey::SidebarModelUpstreamAdvancedChromaKey(
    IVynSwitcherKeyAdvancedChromaParameters* parameters, QObject* parent)
    : APIKeyAdvancedChromaParametersCallback(parameters, parent), m_parameters(parameters)
{
}

// Asks the switcher at each call instead of keeping a copy; a failed call counts as off.
bool SidebarModelUpstreamAdvancedChromaKey::getPreviewEnabled() const
{
    bool enabled = false;
    if (m_parameters->GetPreviewEnabled(&enabled) != S_OK)
        return false;
    return enabled;
}

void SidebarModelUpstreamAdvancedChromaKey::userChangedForegroundLevel(double v) { m_parameters->SetForegroundLevel(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedBackgroundLevel(double v) { m_parameters->SetBackgroundLevel(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedKeyEdge(double v) { m_parameters->SetKeyEdge(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedSpillSuppress(double v) { m_parameters->SetSpillSuppress(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedFlareSuppress(double v) { m_parameters->SetFlareSuppress(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedBrightness(double v) { m_parameters->SetBrightness(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedContrast(double v) { m_parameters->SetContrast(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedSaturation(double v) { m_parameters->SetSaturation(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedRed(double v) { m_parameters->SetRed(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedGreen(double v) { m_parameters->SetGreen(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedBlue(double v) { m_parameters->SetBlue(v); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedSamplingModeEnabled(bool on)
{
    m_parameters->SetSamplingModeEnabled(on);
}
void SidebarModelUpstreamAdvancedChromaKey::userChangedPreviewEnabled(bool on) { m_parameters->SetPreviewEnabled(on); }
void SidebarModelUpstreamAdvancedChromaKey::userChangedCursorPosition(double x, double y)
{
    // The API takes the two coordinates separately, so between these calls the new x stands with
    // the old y.
    m_parameters->SetCursorXPosition(x);
    m_parameters->SetCursorYPosition(y);
}
void SidebarModelUpstreamAdvancedChromaKey::userChangedCursorSize(double size) { m_parameters->SetCursorSize(size); }
// The three resets cover separate groups of settings; userReset() picks them by flag.
void SidebarModelUpstreamAdvancedChromaKey::userResetKeyAdjustments() { m_parameters->ResetKeyAdjustments(); }
void SidebarModelUpstreamAdvancedChromaKey::userResetChromaCorrection() { m_parameters->ResetChromaCorrection(); }
void SidebarModelUpstreamAdvancedChromaKey::userResetColourAdjustments() { m_parameters->ResetColorAdjustments(); }

// ---- Pattern -------------------------------------------------------------------------------

SidebarModelUpstreamPatternKey::SidebarModelUpstreamPatternKey(IVynSwitcherKeyPatternParameters* parameters,
                                                               QObject* parent)
    : APIKeyPatternParametersCallback(parameters, parent), m_parameters(parameters)
{
}

void SidebarModelUpstreamPatternKey::userChangedPattern(VynSwitcherPatternStyle p) { m_parameters->SetPattern(p); }
void SidebarModelUpstreamPatternKey::userChangedSize(double v) { m_parameters->SetSize(v); }
void SidebarModelUpstreamPatternKey::userChangedSymmetry(double v) { m_parameters->SetSymmetry(v); }
void SidebarModelUpstreamPatternKey::userChangedSoftness(double v) { m_parameters->SetSoftness(v); }
void SidebarModelUpstreamPatternKey::userChangedOffset(double hOffset, double vOffset)
{
    // One operator action, but two API calls: horizontal first, then vertical.
    m_parameters->SetHorizontalOffset(hOffset);
    m_parameters->SetVerticalOffset(vOffset);
}
void SidebarModelUpstreamPatternKey::userChangedInverse(bool inverse) { m_parameters->SetInverse(inverse); }

// ---- DVE -----------------------------------------------------------------------------------

SidebarModelUpstreamDVEKey::SidebarModelUpstreamDVEKey(IVynSwitcherKeyDVEParameters* parameters, QObject* parent)
    : APIKeyDVEParametersCallback(parameters, parent), m_parameters(parameters)
{
    // The base class reports the bevel as a code while the view works with list positions, so the
    // signal is routed through a slot that looks up the row.
    connect(this, &APIKeyDVEParametersCallback::borderBevelChanged, this,
            &SidebarModelUpstreamDVEKey::onBorderBevelChanged);
}

void SidebarModelUpstreamDVEKey::flush()
{
    // The names go out before the base class flushes, so that a list is already filled when a
    // bevel index arrives for it. They are translated at each flush, in the language installed at
    // that time.
    QStringList names;
    for (const SidebarBorderBevel& row : kBorderBevels)
        names << QCoreApplication::translate("border bevel", row.name);
    emit borderBevelsChanged(names);
    APIKeyDVEParametersCallback::flush();
}

void SidebarModelUpstreamDVEKey::onBorderBevelChanged(VynSwitcherBorderBevelOption code)
{
    // The code for "inin" stands in the third row and is sent as index 2. A code that is not in
    // the table emits nothing, and the view keeps its selection.
    for (int i = 0; i < 4; ++i)
        if (kBorderBevels[i].code == code) {
            emit borderBevelIndexChanged(i);
            return;
        }
}

void SidebarModelUpstreamDVEKey::videoModeChanged(VynSwitcherVideoMode mode)
{
    const VideoModeRow* row = VideoMode(mode);
    const double num = row->aspectNumerator;
    const double den = row->aspectDenominator;
    // The upper limit of the border width is the aspect numerator, so 16 for 16:9 and 4 for 4:3.
    emit widthRangeChanged(0, num);
    // Single precision, rounded half up: 52 by 38 for 16:9, 13 by 11 for 4:3.
    const float hMax = std::floor(3.25f * float(num) + 0.5f);
    // For 16:9 this is 20 + 18 + 0.5 = 38.5, floored to 38; for 4:3 it is 5 + 6 + 0.5 = 11.5,
    // floored to 11.
    const float vMax = std::floor(1.25f * float(num) + 2.0f * float(den) + 0.5f);
    emit maskRangeChanged(0, hMax, 0, vMax);
}

void SidebarModelUpstreamDVEKey::userChangedShadow(bool on) { m_parameters->SetShadow(on); }
void SidebarModelUpstreamDVEKey::userChangedLightSource(double direction, double altitude)
{
    m_parameters->SetLightSourceDirection(direction);
    m_parameters->SetLightSourceAltitude(altitude);
}
void SidebarModelUpstreamDVEKey::userChangedBorderEnabled(bool on) { m_parameters->SetBorderEnabled(on); }
void SidebarModelUpstreamDVEKey::userChangedBorderBevelIndex(int index)
{
    // Keeps the index within the four rows; it also drops the -1 that a Qt combo box reports when
    // nothing is selected.
    if (index < 0 || index > 3)
        return;
    m_parameters->SetBorderBevel(kBorderBevels[index].code);
}
void SidebarModelUpstreamDVEKey::userChangedBorderWidthIn(double v) { m_parameters->SetBorderWidthIn(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderWidthOut(double v) { m_parameters->SetBorderWidthOut(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderSoftnessIn(double v) { m_parameters->SetBorderSoftnessIn(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderSoftnessOut(double v) { m_parameters->SetBorderSoftnessOut(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderBevelSoftness(double v) { m_parameters->SetBorderBevelSoftness(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderBevelPosition(double v) { m_parameters->SetBorderBevelPosition(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderOpacity(double v) { m_parameters->SetBorderOpacity(v); }
void SidebarModelUpstreamDVEKey::userChangedBorderColour(double hue, double sat, double luma)
{
    using P = IVynSwitcherKeyDVEParameters;
    // The colour arrives as three values at once, but each part has its own getter and setter, so
    // each goes through setIfChanged() separately. Hue is passed with a factor of 10, saturation
    // and luma with 1000.
    setIfChanged(m_parameters.get(), &P::GetBorderHue, &P::SetBorderHue, hue, 10.0);
    setIfChanged(m_parameters.get(), &P::GetBorderSaturation, &P::SetBorderSaturation, sat, 1000.0);
    setIfChanged(m_parameters.get(), &P::GetBorderLuma, &P::SetBorderLuma, luma, 1000.0);
}
void SidebarModelUpstreamDVEKey::userChangedMaskEnabled(bool on) { m_parameters->SetMasked(on); }
void SidebarModelUpstreamDVEKey::userChangedMaskRect(double left, double top, double right, double bottom)
{
    // The edges are written one by one, so the mask passes through mixed old and new edges until
    // the last call.
    m_parameters->SetMaskLeft(left);
    m_parameters->SetMaskTop(top);
    m_parameters->SetMaskRight(right);
    m_parameters->SetMaskBottom(bottom);
}
void SidebarModelUpstreamDVEKey::userResetMask() { m_parameters->ResetMask(); }

// ---- Fly -----------------------------------------------------------------------------------

SidebarModelUpstreamFlyKey::SidebarModelUpstreamFlyKey(IVynSwitcherKeyFlyParameters* parameters, QObject* parent)
    : APIKeyFlyKeyParametersCallback(parameters, parent), m_parameters(parameters)
{
    // Both signals end in flyOrCanFlyChanged, so that a view gets the two states together
    // whichever of them changed.
    connect(this, &APIKeyFlyKeyParametersCallback::flyChanged, this, &SidebarModelUpstreamFlyKey::onFlyChanged);
    connect(this, &APIKeyFlyKeyParametersCallback::canFlyChanged, this, &SidebarModelUpstreamFlyKey::onCanFlyChanged);
}

bool SidebarModelUpstreamFlyKey::getCanRotate() const
{
    bool v = false;
    // A failed call counts as unable to rotate, whatever it left in v.
    return m_parameters->GetCanRotate(&v) == S_OK && v;
}

bool SidebarModelUpstreamFlyKey::getCanScaleUp() const
{
    bool v = false;
    return m_parameters->GetCanScaleUp(&v) == S_OK && v;
}

void SidebarModelUpstreamFlyKey::onFlyChanged(bool fly)
{
    // The signal brings only the fly state, so the other half is read from the switcher.
    // onCanFlyChanged() does the same the other way round. If the read fails, the missing half is
    // sent as false.
    bool canFly = false;
    if (m_parameters->GetCanFly(&canFly) != S_OK)
        canFly = false;
    emit flyOrCanFlyChanged(fly, canFly);
}

void SidebarModelUpstreamFlyKey::onCanFlyChanged(bool canFly)
{
    bool fly = false;
    if (m_parameters->GetFly(&fly) != S_OK)
        fly = false;
    emit flyOrCanFlyChanged(fly, canFly);
}

void SidebarModelUpstreamFlyKey::userSetFly(bool fly) { m_parameters->SetFly(fly); }
// Negative rates become 0 before the cast; -1 would otherwise turn into 4294967295.
void SidebarModelUpstreamFlyKey::userSetRate(int frames) { m_parameters->SetRate(uint32_t(std::max(0, frames))); }
void SidebarModelUpstreamFlyKey::userSetSize(double x, double y)
{
    m_parameters->SetSizeX(x);
    m_parameters->SetSizeY(y);
}
void SidebarModelUpstreamFlyKey::userSetPosition(double x, double y)
{
    m_parameters->SetPositionX(x);
    m_parameters->SetPositionY(y);
}
void SidebarModelUpstreamFlyKey::userSetRotation(double degrees) { m_parameters->SetRotation(degrees); }
void SidebarModelUpstreamFlyKey::userResetRotation() { m_parameters->ResetRotation(); }
// The API has two DVE resets, and userReset() has a separate flag for each.
void SidebarModelUpstreamFlyKey::userResetDVE() { m_parameters->ResetDVE(); }
void SidebarModelUpstreamFlyKey::userResetDVEFull() { m_parameters->ResetDVEFull(); }
void SidebarModelUpstreamFlyKey::userStoreAsKeyFrame(VynSwitcherFlyKeyFrame f) { m_parameters->StoreAsKeyFrame(f); }
void SidebarModelUpstreamFlyKey::userClearKeyFrame(VynSwitcherFlyKeyFrame f) { m_parameters->ClearKeyFrame(f); }
void SidebarModelUpstreamFlyKey::userRunToKeyFrame(VynSwitcherFlyKeyFrame f) { m_parameters->RunToKeyFrame(f); }

// ---- The keyer -----------------------------------------------------------------------------

SidebarModelUpstreamKey::SidebarModelUpstreamKey(int keyIndex, IVynSwitcherKey* key, int blockIndex,
                                                 IVynSwitcher* switcher, QObject* parent)
    : QObject(parent), m_keyIndex(keyIndex), m_key(key)
{
    // The two wrappers come first because the connections below, including those of the DVE model
    // and the input lists, use them as senders. The values arrive later, through flush().
    m_keyWrapper = new APIKeyCallback(key, keyIndex, this);
    m_switcherWrapper = new APISwitcherCallback(switcher, this);

    connect(m_switcherWrapper, &APISwitcherCallback::videoModeChanged, this,
            &SidebarModelUpstreamKey::onVideoModeChanged);
    // Joined signal to signal where nothing needs working out. On air and video mode go through
    // slots instead, because further signals are derived from them.
    connect(m_keyWrapper, &APIKeyCallback::keyTypeChanged, this, &SidebarModelUpstreamKey::keyTypeChanged);
    connect(m_keyWrapper, &APIKeyCallback::onAirChanged, this, &SidebarModelUpstreamKey::onOnAirChanged);
    connect(m_keyWrapper, &APIKeyCallback::canBeDVEKeyChanged, this, &SidebarModelUpstreamKey::canBeDVEKeyChanged);
    connect(m_keyWrapper, &APIKeyCallback::maskedChanged, this, &SidebarModelUpstreamKey::maskEnabledChanged);
    connect(m_keyWrapper, &APIKeyCallback::maskRectChanged, this, &SidebarModelUpstreamKey::maskRectChanged);

    if (switcher) {
        COMPtr<IVynSwitcherPrivate> priv;
        if (switcher->QueryInterface(IID_IVynSwitcherPrivate, priv.outVoid()) == S_OK && priv) {
            uint32_t id = 0;
            // The product id selects which stored size link applies in Settings. If the private
            // interface or the call is not available, m_productId keeps its initial value.
            if (priv->GetProductId(&id) == S_OK)
                m_productId = id;
        }
    }

    // The pointer declared in the condition lives only for this statement; the sub-model is
    // created only if the key has the interface.
    if (auto luma = queryKey<IVynSwitcherKeyLumaParameters>(key, IID_IVynSwitcherKeyLumaParameters))
        m_luma = new SidebarModelUpstreamLumaKey(luma.get(), this);

    // Decides between the two chroma models, so at most one of them exists. A key that reports
    // support but does not return the advanced interface gets neither; a failed call counts as no
    // support.
    bool advanced = false;
    if (!key || key->DoesSupportAdvancedChroma(&advanced) != S_OK)
        advanced = false;
    if (!advanced) {
        if (auto chroma = queryKey<IVynSwitcherKeyChromaParameters>(key, IID_IVynSwitcherKeyChromaParameters))
            m_chroma = new SidebarModelUpstreamChromaKey(chroma.get(), this);
    } else if (auto adv = queryKey<IVynSwitcherKeyAdvancedChromaParameters>(
                   key, IID_IVynSwitcherKeyAdvancedChromaParameters)) {
        m_advancedChroma = new SidebarModelUpstreamAdvancedChromaKey(adv.get(), this);
    }

    if (auto pattern = queryKey<IVynSwitcherKeyPatternParameters>(key, IID_IVynSwitcherKeyPatternParameters))
        m_pattern = new SidebarModelUpstreamPatternKey(pattern.get(), this);
    if (auto dve = queryKey<IVynSwitcherKeyDVEParameters>(key, IID_IVynSwitcherKeyDVEParameters)) {
        m_dve = new SidebarModelUpstreamDVEKey(dve.get(), this);
        // The DVE ranges depend on the picture's aspect ratio, so this sub-model listens to the
        // switcher's video mode as well as to its own parameters.
        connect(m_switcherWrapper, &APISwitcherCallback::videoModeChanged, m_dve,
                &SidebarModelUpstreamDVEKey::videoModeChanged);
    }
    if (auto fly = queryKey<IVynSwitcherKeyFlyParameters>(key, IID_IVynSwitcherKeyFlyParameters))
        m_flyKey = new SidebarModelUpstreamFlyKey(fly.get(), this);

    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    // With no switcher or no iterator the constructor ends here, without a transition wrapper or
    // input lists; the methods that use them check for that.
    if (!switcher || switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) != S_OK ||
        !blocks)
        return;
    // The iterator only moves forward, so the block is found by counting from 0. If blockIndex
    // lies past the last block, the loop ends with m_block empty and no preview reports are
    // connected.
    for (int i = 0;; ++i) {
        COMPtr<IVynSwitcherMixEffectBlock> block;
        if (blocks->Next(block.out()) != S_OK || !block)
            break;
        if (i == blockIndex) {
            // Kept as a member because onOnAirChanged() asks the block for its preview state
            // later.
            m_block = block;
            m_transitionWrapper = new APITransitionCallback(m_block.get(), this);
            connect(m_transitionWrapper, &APITransitionCallback::previewTransitionChanged, this,
                    &SidebarModelUpstreamKey::onPreviewTransitionChanged);
            break;
        }
    }

    uint32_t cutMask = 0;
    uint32_t fillMask = 0;
    // Both masks are needed: if either call fails, neither list is created and the two source
    // slots do nothing.
    if (!key || key->GetCutInputAvailabilityMask(&cutMask) != S_OK || key->GetFillInputAvailabilityMask(&fillMask) != S_OK)
        return;
    // Each list is built from its own availability mask, so the inputs offered for key and fill
    // can differ.
    m_keySources = new InputSourceModel(switcher, cutMask, 0, this);
    m_fillSources = new InputSourceModel(switcher, fillMask, 0, this);
    // Three links per list: the input reported by the key selects the entry, and the list then
    // passes the selected position and any change of its inputs on to the view. The fill list is
    // wired the same way.
    connect(m_keyWrapper, &APIKeyCallback::inputCutChanged, m_keySources, &InputSourceModel::setCurrentInput);
    connect(m_keySources, &InputSourceModel::activated, this, &SidebarModelUpstreamKey::keySourceChanged);
    connect(m_keySources, &InputSourceModel::inputsChanged, this, &SidebarModelUpstreamKey::keySourcesChanged);
    connect(m_keyWrapper, &APIKeyCallback::inputFillChanged, m_fillSources, &InputSourceModel::setCurrentInput);
    connect(m_fillSources, &InputSourceModel::activated, this, &SidebarModelUpstreamKey::fillSourceChanged);
    connect(m_fillSources, &InputSourceModel::inputsChanged, this, &SidebarModelUpstreamKey::fillSourcesChanged);
    // Settings is shared, so a size link changed elsewhere in the program arrives here too. Having
    // this object as receiver ends the connection when it is destroyed.
    connect(Settings::getInstance(), &Settings::upstreamKeySizeLinkChanged, this,
            &SidebarModelUpstreamKey::sizeLinkChanged);
}

// Deleting a null pointer does nothing, so absent parts need no test. A deleted QObject also
// leaves its parent's child list, so the QObject destructor does not delete these a second time.
SidebarModelUpstreamKey::~SidebarModelUpstreamKey()
{
    // Children (wrappers and sub-models) unbind before the references below go.
    delete m_keySources;
    delete m_fillSources;
    delete m_transitionWrapper;
    delete m_luma;
    delete m_chroma;
    delete m_advancedChroma;
    delete m_pattern;
    delete m_dve;
    delete m_flyKey;
    delete m_keyWrapper;
    delete m_switcherWrapper;
}

void SidebarModelUpstreamKey::flush()
{
    // The lists are flushed before m_keyWrapper, so they have their inputs when the wrapper
    // reports which one is current.
    if (m_fillSources)
        m_fillSources->flush();
    if (m_keySources)
        m_keySources->flush();
    m_keyWrapper->flush();
    // Sends the video mode to this object and to m_dve, so the DVE ranges go out before the DVE
    // values that m_dve->flush() reports further down.
    m_switcherWrapper->flush();
    if (m_transitionWrapper)
        m_transitionWrapper->flush();
    if (m_luma)
        m_luma->flush();
    if (m_chroma)
        m_chroma->flush();
    if (m_advancedChroma)
        m_advancedChroma->flush();
    if (m_pattern)
        m_pattern->flush();
    if (m_dve)
        m_dve->flush();
    if (m_flyKey)
        m_flyKey->flush();
    // The size link is a setting of this program and not a switcher value, so none of the flushes
    // above delivers it.
    emit sizeLinkChanged(Settings::getInstance()->getUpstreamKeySizeLink(m_productId));
}

void SidebarModelUpstreamKey::userChangedKeyType(VynSwitcherKeyType type)
{
    // Only the request is sent; keyTypeChanged comes from the key's callback.
    if (m_key)
        m_key->SetType(type);
}

void SidebarModelUpstreamKey::userChangedFillSource(int index)
{
    if (!m_fillSources || !m_key)
        return;
    // The view sends a list position, but the key wants an input. The list does the conversion:
    // the position is set first, then currentInput() gives the matching input.
    m_fillSources->setCurrentIndex(index);
    m_key->SetInputFill(m_fillSources->currentInput());
}

void SidebarModelUpstreamKey::userChangedKeySource(int index)
{
    if (!m_keySources || !m_key)
        return;
    m_keySources->setCurrentIndex(index);
    // Same conversion as for the fill, but on the key source list and written to the cut input.
    m_key->SetInputCut(m_keySources->currentInput());
}

void SidebarModelUpstreamKey::userChangedMaskEnabled(bool enabled)
{
    if (m_key)
        m_key->SetMasked(enabled);
}

void SidebarModelUpstreamKey::userChangedMaskRect(double left, double top, double right, double bottom)
{
    if (!m_key)
        return;
    // This is the keyer's own mask; the DVE mask has its own model and a different range.
    m_key->SetMaskLeft(left);
    m_key->SetMaskTop(top);
    m_key->SetMaskRight(right);
    m_key->SetMaskBottom(bottom);
}

void SidebarModelUpstreamKey::userResetMask()
{
    if (m_key)
        m_key->ResetMask();
}

void SidebarModelUpstreamKey::userReset(ResetAction action)
{
    // The action is a set of flags, so one call can do several resets: ResetKeyMask together with
    // ResetFlyRotation does both. Flags for a part this key does not have are skipped without
    // notice.
    if ((action & ResetKeyMask) && m_key)
        m_key->ResetMask();
    if ((action & ResetDVEMask) && m_dve)
        m_dve->userResetMask();
    if (m_flyKey) {
        if (action & ResetFlyDVE)
            m_flyKey->userResetDVE();
        if (action & ResetFlyDVEFull)
            m_flyKey->userResetDVEFull();
        if (action & ResetFlyRotation)
            m_flyKey->userResetRotation();
    }
    if (m_advancedChroma) {
        if (action & ResetKeyAdjustments)
            m_advancedChroma->userResetKeyAdjustments();
        if (action & ResetChromaCorrection)
            m_advancedChroma->userResetChromaCorrection();
        if (action & ResetColourAdjustments)
            m_advancedChroma->userResetColourAdjustments();
    }
}

void SidebarModelUpstreamKey::userChangedSizeLink(bool linked)
{
    // Goes to Settings under the product id, not to the switcher, so keyers on the same product
    // share one value.
    Settings::getInstance()->setUpstreamKeySizeLink(m_productId, linked);
}

void SidebarModelUpstreamKey::onVideoModeChanged(VynSwitcherVideoMode mode)
{
    const VideoModeRow* row = VideoMode(mode);
    emit videoDimensionsChanged(row->width, row->height);
    const double num = row->aspectNumerator;
    const double den = row->aspectDenominator;
    // The range is centred on 0: 16:9 gives -16..16 across and -9..9 up and down. The DVE mask
    // range in SidebarModelUpstreamDVEKey::videoModeChanged() starts at 0 instead.
    emit maskRangeChanged(-num, num, -den, den);
}

void SidebarModelUpstreamKey::onOnAirChanged(bool onAir)
{
    emit onAirChanged(onAir);
    // The on air state is passed on in every case; the rest concerns only keys with advanced
    // chroma on a block that was found.
    if (!m_block || !m_advancedChroma)
        return;
    bool previewTransition = false;
    // Sampling is offered only while the key is off air and no transition is being previewed. The
    // on air state comes from the signal and the preview state from the block; if that read fails
    // nothing is sent, and the view keeps its last state.
    if (m_block->GetPreviewTransition(&previewTransition) == S_OK)
        emit m_advancedChroma->samplingAvailableChanged(!previewTransition && !onAir);
}

void SidebarModelUpstreamKey::onPreviewTransitionChanged(bool previewTransition)
{
    if (!m_advancedChroma)
        return;
    // The counterpart of onOnAirChanged(): here the preview state comes with the signal and on air
    // is read from the key. Both slots apply the same condition, so a change to one has to be made
    // in the other.
    bool onAir = false;
    if (m_key && m_key->GetOnAir(&onAir) == S_OK)
        emit m_advancedChroma->samplingAvailableChanged(!onAir && !previewTransition);
}
