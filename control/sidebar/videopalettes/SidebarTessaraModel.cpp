/*
 * Passes edits made in the palette on to the switcher interfaces and turns the switcher's
 * callbacks into Qt signals, for one compositor, its boxes and its border. The userChanged slots
 * write straight to the interface; state travels the other way, through the signals of the
 * callback base classes and the source models. Constructing a SidebarModelTessara runs build(),
 * which creates the source models, the border, the boxes and the cascade detection in that order
 * and stops early when a required call fails. Listeners are connected after construction, and
 * flush() then makes the callbacks emit so that they receive the state.
 */
#include "SidebarTessaraModel.h"

#include "APISwitcher.h"
#include "InputSourceModel.h"
#include "SidebarChangedParts.h"
#include "VideoModes.h"
#include "VynSwitcherVideoFeaturesAPI.h"

#include <algorithm>

namespace {

// The first compositor's art option is compared with this value to decide whether borders are
// enabled on a later compositor.
const uint32_t kArtBackground = VynFourCC("bkgd");

// Queued connections look an argument type up by its registered name, so QSet<int> has to be
// registered before a copy request can travel that way. The function-local static makes the
// registration run once, however many compositor models are built.
void registerCopyType()
{
    static const int id = qRegisterMetaType<QSet<int>>("QSet<int>");
    (void)id;
}

} // namespace

// ---- box ------------------------------------------------------------------------------------

SidebarModelTessaraBox::SidebarModelTessaraBox(IVynSwitcher* switcher, IVynSwitcherTessaraBox* box, QObject* parent)
    : APITessaraBoxCallback(box, parent), m_box(box)
{
    uint32_t mask = 0;
    // With no box, or when the mask cannot be read, m_sources stays null. The other methods test
    // for that, so the rest of the box still works without a source list.
    if (box && box->GetInputAvailabilityMask(&mask) >= 0) {
        m_sources = new InputSourceModel(switcher, mask, 0, this);
        // Two signals named sourceChanged meet here. The one in the base class carries the
        // switcher's input and moves the list's selection; the one declared in this class carries
        // an index into that list, and qOverload<int> names it explicitly.
        connect(this, &APITessaraBoxCallback::sourceChanged, m_sources, &InputSourceModel::setCurrentInput);
        connect(m_sources, &InputSourceModel::inputsChanged, this, &SidebarModelTessaraBox::sourcesChanged);
        connect(m_sources, &InputSourceModel::activated, this,
                qOverload<int>(&SidebarModelTessaraBox::sourceChanged));
    }
    m_switcherCallback = new APISwitcherCallback(switcher, this);
    connect(m_switcherCallback, &APISwitcherCallback::videoModeChanged, this,
            &SidebarModelTessaraBox::onVideoModeChanged);
}

SidebarModelTessaraBox::~SidebarModelTessaraBox() = default;

void SidebarModelTessaraBox::flush()
{
    // The source list goes first, then the video mode, from which onVideoModeChanged derives the
    // ranges, and the box's own values last. A listener thus has the list and the limits before
    // the values that refer to them arrive.
    if (m_sources)
        m_sources->flush();
    m_switcherCallback->flush();
    APITessaraBoxCallback::flush();
}

void SidebarModelTessaraBox::userChangedEnabled(bool enabled)
{
    if (m_box)
        m_box->SetEnabled(enabled);
}

void SidebarModelTessaraBox::userChangedSource(int index)
{
    if (!m_sources || !m_box)
        return;
    // The index must be set first, because currentInput() translates the selected row into the
    // input that the switcher expects. In the other order the previous source would be sent again.
    m_sources->setCurrentIndex(index);
    m_box->SetInputSource(m_sources->currentInput());
}

void SidebarModelTessaraBox::userChangedPosition(double xPos, double yPos)
{
    if (!m_box)
        return;
    // X and Y are separate calls, so the switcher passes through a state with the new X and the
    // old Y.
    m_box->SetPositionX(xPos);
    m_box->SetPositionY(yPos);
}

void SidebarModelTessaraBox::userChangedSize(double size)
{
    if (m_box)
        m_box->SetSize(size);
}

void SidebarModelTessaraBox::userChangedCropEnabled(bool cropped)
{
    if (m_box)
        m_box->SetCropped(cropped);
}

void SidebarModelTessaraBox::userChangedCrop(double left, double top, double right, double bottom)
{
    if (!m_box)
        return;
    m_box->SetCropLeft(left);
    m_box->SetCropTop(top);
    m_box->SetCropRight(right);
    m_box->SetCropBottom(bottom);
}

void SidebarModelTessaraBox::userReset(ResetAction action)
{
    if (!m_box)
        return;
    // "All" is tested beside each single code, so kResetAll runs the three blocks, kResetSize only
    // the middle one, and an unknown code none. The source and the enabled state are not touched
    // by any code.
    const bool all = action == kResetAll;
    if (action == kResetPosition || all) {
        m_box->SetPositionX(0);
        m_box->SetPositionY(0);
    }
    if (action == kResetSize || all)
        m_box->SetSize(0.5);
    if (action == kResetCrop || all)
        m_box->ResetCrop();
}

void SidebarModelTessaraBox::onVideoModeChanged(VynSwitcherVideoMode mode)
{
    const VideoModeRow* row = VideoMode(uint32_t(mode));
    const double w = row->aspectNumerator, h = row->aspectDenominator;
    // Units follow the aspect ratio: the picture runs from -W to W and from -H to H, so a
    // full-size box is 2W by 2H and a crop of that amount removes it entirely. A 16:9 row gives
    // crops of 0 to 32 and 0 to 18, and positions of -48 to 48 and -34 to 34.
    emit cropRangeChanged(0, 2 * w, 0, 2 * h);
    // The switcher takes vertical positions up to 2H + W either way (not 3H): offer all of them.
    emit positionRangeChanged(-3 * w, 3 * w, -(2 * h + w), 2 * h + w);
}

// ---- border ---------------------------------------------------------------------------------

SidebarModelTessaraBorder::SidebarModelTessaraBorder(IVynSwitcherTessaraBorder* border, QObject* parent)
    : APITessaraBorderCallback(border, parent), m_border(border)
{
}

SidebarModelTessaraBorder::~SidebarModelTessaraBorder() = default;

void SidebarModelTessaraBorder::userChangedBorderEnabled(bool enabled)
{
    if (m_border)
        m_border->SetBorderEnabled(enabled);
}

void SidebarModelTessaraBorder::userChangedBorderColor(double hue, double sat, double luma)
{
    if (!m_border)
        return;
    using B = IVynSwitcherTessaraBorder;
    // The three parts are passed on one by one, each with its getter as well as its setter. Hue
    // takes a different last argument from saturation and luma, so keep each number with its own
    // part.
    setIfChanged(m_border.get(), &B::GetBorderHue, &B::SetBorderHue, hue, 10.0);
    setIfChanged(m_border.get(), &B::GetBorderSaturation, &B::SetBorderSaturation, sat, 1000.0);
    setIfChanged(m_border.get(), &B::GetBorderLuma, &B::SetBorderLuma, luma, 1000.0);
}

void SidebarModelTessaraBorder::userChangedBorderBevelOption(VynSwitcherBorderBevelOption option)
{
    if (m_border)
        m_border->SetBorderBevel(option);
}

void SidebarModelTessaraBorder::userChangedBorderWidth(double innerWidth, double outerWidth)
{
    if (!m_border)
        return;
    // Both widths are written even if only one was edited, so the caller must pass the current
    // value of the other. The same applies to softness and the light source.
    m_border->SetBorderWidthIn(innerWidth);
    m_border->SetBorderWidthOut(outerWidth);
}

void SidebarModelTessaraBorder::userChangedBorderSoftness(double innerSoft, double outerSoft)
{
    if (!m_border)
        return;
    m_border->SetBorderSoftnessIn(innerSoft);
    m_border->SetBorderSoftnessOut(outerSoft);
}

void SidebarModelTessaraBorder::userChangedBorderBevelSoftness(double soft)
{
    if (m_border)
        m_border->SetBorderBevelSoftness(soft);
}

void SidebarModelTessaraBorder::userChangedBorderBevelPosition(double position)
{
    if (m_border)
        m_border->SetBorderBevelPosition(position);
}

void SidebarModelTessaraBorder::userChangedBorderLightSource(double direction, double altitude)
{
    if (!m_border)
        return;
    m_border->SetBorderLightSourceDirection(direction);
    m_border->SetBorderLightSourceAltitude(altitude);
}

// ---- compositor -----------------------------------------------------------------------------

SidebarModelTessara::SidebarModelTessara(IVynSwitcher* switcher, IVynSwitcherInputTessara* compositor,
                                         int compositorNumber, QObject* parent)
    : APIInputTessaraCallback(compositor, parent), m_switcher(switcher), m_tessara(compositor),
      m_number(compositorNumber)
{
    // Done before build(), so the type is known before this object can take part in any
    // connection.
    registerCopyType();
    build();
}

void SidebarModelTessara::build()
{
    // Without a compositor the model stays empty: no source models, no border and no boxes.
    if (!m_tessara)
        return;
    IVynSwitcher* switcher = m_switcher.get();
    uint32_t mask = 0;
    if (m_tessara->GetCutInputAvailabilityMask(&mask) >= 0) {
        m_cutSources = new InputSourceModel(switcher, mask, 0, this);
        // The switcher's cut input sets the list's selection, and a choice in the list comes back
        // out as an index through cutSourceChanged. Fill is wired in the same way below.
        connect(this, &APIInputTessaraCallback::cutChanged, m_cutSources, &InputSourceModel::setCurrentInput);
        connect(m_cutSources, &InputSourceModel::activated, this, &SidebarModelTessara::cutSourceChanged);
        connect(m_cutSources, &InputSourceModel::inputsChanged, this, &SidebarModelTessara::cutSourcesChanged);
    }
    if (m_tessara->GetFillInputAvailabilityMask(&mask) >= 0) {
        m_fillSources = new InputSourceModel(switcher, mask, 0, this);
        connect(this, &APIInputTessaraCallback::fillChanged, m_fillSources, &InputSourceModel::setCurrentInput);
        connect(m_fillSources, &InputSourceModel::activated, this, &SidebarModelTessara::fillSourceChanged);
        connect(m_fillSources, &InputSourceModel::inputsChanged, this, &SidebarModelTessara::fillSourcesChanged);
    }

    bool hasBorder = false;
    // A failure here ends the build, so the model gets no boxes and no cascade either. A
    // compositor that merely reports no border carries on with m_border left null.
    if (m_tessara->SupportsBorder(&hasBorder) < 0)
        return;
    if (hasBorder) {
        COMPtr<IVynSwitcherTessaraBorder> border;
        // A compositor that reports a border but does not provide the border interface also ends
        // the build at this point.
        if (!border.queryFrom(m_tessara.get(), IID_IVynSwitcherTessaraBorder))
            return;
        m_border = new SidebarModelTessaraBorder(border.get(), this);
    }

    COMPtr<IVynSwitcherTessaraBoxIterator> boxes;
    if (m_tessara->CreateIterator(IID_IVynSwitcherTessaraBoxIterator, boxes.outVoid()) < 0 || !boxes)
        return;
    for (;;) {
        COMPtr<IVynSwitcherTessaraBox> box;
        // Compared with S_OK instead of testing for >= 0, because a COM iterator reports its end
        // with S_FALSE, which is not negative.
        if (boxes->Next(box.out()) != S_OK || !box)
            break;
        // The iterator's order fixes the box index used by the layout presets and by copying. Each
        // model is a child of this object, which therefore deletes it.
        m_boxes.append(new SidebarModelTessaraBox(switcher, box.get(), this));
    }

    if (!switcher)
        return;
    m_switcherCallback = new APISwitcherCallback(switcher, this);
    connect(m_switcherCallback, &APISwitcherCallback::videoModeChanged, this, &SidebarModelTessara::onVideoModeChanged);
    connect(m_switcherCallback, &APISwitcherCallback::tessaraCascadeChanged, this,
            &SidebarModelTessara::tessaraCascadeChanged);

    // Cascade needs two compositors, so the inputs are searched for those that provide the
    // compositor interface. For number 2 or above, the first one found is the master and the
    // search ends there. For number 1, a second one must turn up: with a single compositor, found
    // stays at 1 and cascade remains unavailable.
    COMPtr<IVynSwitcherInputIterator> inputs;
    if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, inputs.outVoid()) < 0 || !inputs)
        return;
    int found = 0;
    for (;;) {
        COMPtr<IVynSwitcherInput> input;
        if (inputs->Next(input.out()) != S_OK || !input)
            break;
        COMPtr<IVynSwitcherInputTessara> other;
        if (!other.queryFrom(input.get(), IID_IVynSwitcherInputTessara))
            continue;
        ++found;
        if (m_number >= 2) {
            // A separate callback on the first compositor, needed because its art option decides
            // whether this one's borders are enabled. Compositor 1 has no such master, so there
            // the pointer stays null.
            m_firstCompositor = new APIInputTessaraCallback(other.get(), this);
            connect(m_firstCompositor, &APIInputTessaraCallback::artOptionChanged, this,
                    &SidebarModelTessara::onMasterTessaraArtChanged);
            m_cascadeAvailable = true;
            break;
        }
        if (found == 2) {
            m_cascadeAvailable = true;
            break;
        }
    }
}

SidebarModelTessara::~SidebarModelTessara()
{
    // Only the pointers are dropped here. The box models are children and are deleted later by
    // QObject's destructor, when the members of this class are already gone.
    m_boxes.clear();
    m_switcher.reset();
}

// Source lists and the video mode come before the compositor's own values, for the same reason as
// in the box. The boxes are not included; each has a flush of its own.
void SidebarModelTessara::flush()
{
    if (m_fillSources)
        m_fillSources->flush();
    if (m_cutSources)
        m_cutSources->flush();
    if (m_switcherCallback)
        m_switcherCallback->flush();
    APIInputTessaraCallback::flush();
    if (m_border)
        m_border->flush();
    if (m_firstCompositor)
        m_firstCompositor->flush();
}

void SidebarModelTessara::userChangedFillSource(int index)
{
    if (!m_fillSources || !m_tessara)
        return;
    m_fillSources->setCurrentIndex(index);
    m_tessara->SetInputFill(m_fillSources->currentInput());
}

void SidebarModelTessara::userChangedCutSource(int index)
{
    if (!m_cutSources || !m_tessara)
        return;
    m_cutSources->setCurrentIndex(index);
    m_tessara->SetInputCut(m_cutSources->currentInput());
}

void SidebarModelTessara::userChangedArtOption(VynSwitcherTessaraArtOption option)
{
    if (m_tessara)
        m_tessara->SetArtOption(option);
}

void SidebarModelTessara::userChangedPremultiplied(bool enabled)
{
    if (m_tessara)
        m_tessara->SetPreMultiplied(enabled);
}

void SidebarModelTessara::userChangedClip(double clip)
{
    if (m_tessara)
        m_tessara->SetClip(clip);
}

void SidebarModelTessara::userChangedGain(double gain)
{
    if (m_tessara)
        m_tessara->SetGain(gain);
}

void SidebarModelTessara::userChangedInverse(bool inverse)
{
    if (m_tessara)
        m_tessara->SetInverse(inverse);
}

void SidebarModelTessara::userChangedTessaraCascade(bool cascade)
{
    // Cascade belongs to the switcher and not to one compositor, so the call goes through
    // m_switcher and concerns both compositors.
    if (m_switcher)
        m_switcher->SetTessaraCascade(cascade);
}

void SidebarModelTessara::userChangedLayoutPreset(int presetIndex)
{
    // A preset describes exactly four boxes and the loop below indexes 0 to 3, so any other number
    // of boxes leaves everything unchanged.
    if (m_boxes.size() != 4 || !m_switcher)
        return;
    uint32_t mode = 0;
    // The mode is read at the moment of the request, so the geometry fits the aspect ratio now in
    // use without this class having to store it.
    if (m_switcher->GetVideoMode(&mode) < 0)
        return;
    const VideoModeRow* row = VideoMode(mode);
    TessaraLayoutPresets::AspectRatio aspect;
    aspect.numerator = int(row->aspectNumerator);
    aspect.denominator = int(row->aspectDenominator);
    TessaraLayoutPresets::Preset preset;
    // An index outside 0 to 3 fills the preset with disabled boxes, and the loop then sends that,
    // switching all four off.
    TessaraLayoutPresets::calcPreset(presetIndex, aspect, preset);
    using P = TessaraLayoutPresets;
    for (int i = 0; i < 4; ++i) {
        IVynSwitcherTessaraBox* box = m_boxes[i]->box();
        const P::BoxPreset& b = preset.boxes[i];
        if (!box)
            continue;
        // Boxes that a layout does not use are written too, so they are turned off and lose their
        // earlier position, size and crop.
        box->SetEnabled(b.enabled);
        box->SetPositionX(P::toDouble(b.x));
        box->SetPositionY(P::toDouble(b.y));
        box->SetSize(P::toDouble(b.size));
        box->SetCropped(b.cropped);
        box->SetCropLeft(P::toDouble(b.cropLeft));
        box->SetCropTop(P::toDouble(b.cropTop));
        box->SetCropRight(P::toDouble(b.cropRight));
        box->SetCropBottom(P::toDouble(b.cropBottom));
    }
}

void SidebarModelTessara::userCopyBoxSettings(int sourceBoxIndex, QSet<int> destBoxes)
{
    if (sourceBoxIndex < 0 || sourceBoxIndex >= m_boxes.size())
        return;
    // The set is this method's own copy. Removing the source keeps the box from being connected to
    // itself: source 1 with destinations 0, 1 and 3 writes only to 0 and 3.
    destBoxes.remove(sourceBoxIndex);
    SidebarModelTessaraBox* source = m_boxes[sourceBoxIndex];
    using B = SidebarModelTessaraBox;
    using W = APITessaraBoxCallback;
    // Copying works by briefly wiring the source's change signals to the edit slots of each
    // destination and then making the source emit its state. The input source is not wired, so a
    // destination keeps its own picture.
    QList<QMetaObject::Connection> made;
    // Ascending order, so the switcher receives the boxes in a known order.
    QList<int> order = destBoxes.values();
    std::sort(order.begin(), order.end());
    for (int d : order) {
        if (d < 0 || d >= m_boxes.size())
            continue;
        B* dest = m_boxes[d];
        // The direct connection makes the destination's slot run inside the source's emit, while
        // the temporary wiring still exists.
        made << connect(source, &W::enabledChanged, dest, &B::userChangedEnabled, Qt::DirectConnection);
        made << connect(source, &W::positionChanged, dest, &B::userChangedPosition, Qt::DirectConnection);
        made << connect(source, &W::sizeChanged, dest, &B::userChangedSize, Qt::DirectConnection);
        made << connect(source, &W::cropEnabledChanged, dest, &B::userChangedCropEnabled, Qt::DirectConnection);
        made << connect(source, &W::cropChanged, dest, &B::userChangedCrop, Qt::DirectConnection);
    }
    // The box wrapper's flush emits synchronously, so the copies are sent before this returns.
    source->flush();
    // If the connections stayed, every later change of the source box would also be written to the
    // destinations.
    for (const QMetaObject::Connection& c : made)
        disconnect(c);
}

void SidebarModelTessara::onVideoModeChanged(VynSwitcherVideoMode mode)
{
    // The scale follows the picture's width in aspect units, so a 16:9 mode gives 0 to 16.
    emit borderWidthScaleChanged(0.0, double(VideoMode(uint32_t(mode))->aspectNumerator));
}

void SidebarModelTessara::onMasterTessaraArtChanged(VynSwitcherTessaraArtOption option)
{
    // Any option other than background art yields false, so changing the first compositor's art to
    // another option disables the borders again.
    emit enableSlaveBorders(option == kArtBackground);
}
