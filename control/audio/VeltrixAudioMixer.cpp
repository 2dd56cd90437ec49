/*
 * Turns one audio source's state into a channel strip and the operator's actions into calls on
 * that source. Reports arrive as wrapper signals and set the dials, fader, tally and toggle
 * buttons; user changes leave through the same wrappers, so handlers that set a button from a
 * report block its signals to keep the report from being sent back as a command. The constructor
 * fixes the rows and wires the signals, setInterface attaches the source and chooses the buttons,
 * and increaseWindowSizes puts a pan dial into the layout, which holds none until then. The dB
 * helpers convert tenths of a decibel independently of the widgets.
 */
#include "VeltrixAudioMixer.h"

#include "ColourPalette.h"
#include "Keyboard.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "VynSwitcherInterfaceIds.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <cmath>

namespace {

const QString kTallyOn = QStringLiteral(":/AudioMixer_Cam_Indicator_ON.png");
const QString kTallyAFV = QStringLiteral(":/AudioMixer_Cam_Indicator_AFV.png");
const QString kTallyInactive = QStringLiteral(":/AudioMixer_Cam_Indicator_Inactive.png");

const QString kDelayZero = QStringLiteral(":/AudioMixer_Veltrix_delay_indicator");
const QString kDelayNonZero = QStringLiteral(":/AudioMixer_Veltrix_delay_indicator_active");
const QString kStereoOff = QStringLiteral(":/AudioMixer_Veltrix_stereo_simulation");
const QString kStereo_0_25pc = QStringLiteral(":/AudioMixer_Veltrix_stereo_simulation_active_0-25");
const QString kStereo_25_50pc = QStringLiteral(":/AudioMixer_Veltrix_stereo_simulation_active_25-50");
const QString kStereo_50_75pc = QStringLiteral(":/AudioMixer_Veltrix_stereo_simulation_active_50-75");
const QString kStereo_75_100pc = QStringLiteral(":/AudioMixer_Veltrix_stereo_simulation_active_75-100");

// Built on the first call and then kept. The paint code measures and draws the delay number with
// this same font, so the computed position fits the drawn glyphs.
const SwitcherFont& kDelayTextFont()
{
    static const SwitcherFont font(11, 1, false);
    return font;
}

const uint32_t kTypeAudioIn = VynFourCC("adin");
const uint32_t kTypeMADI = VynFourCC("madi");
const uint32_t kTypeMediaPlayer = VynFourCC("mdpy");
const uint32_t kSourceStereo = VynFourCC("ster");
const uint32_t kSourceMono = VynFourCC("mono");

// kOff equals the value m_tally starts with in the class, so a new strip counts as off before any
// report.
const VynSwitcherVeltrixAudioMixOption kOff = 1;
const VynSwitcherVeltrixAudioMixOption kOn = 2;
const VynSwitcherVeltrixAudioMixOption kAFV = 4;

void setUpToggle(QPushButton* b)
{
    b->setCheckable(true);
    b->setFlat(true);
    b->setFont(SwitcherFont(12, 1, false));
}

} // namespace

// Computes 10^(tenths/200): -200 gives 0.1 and -60 gives about 0.501. Zero returns exactly 1,
// which GainTodB10 tests for by equality. Anything from -990 down is silence and returns exactly 0
// instead of a tiny gain.
double dB10ToGain(int tenths)
{
    if (tenths == 0)
        return 1;
    if (tenths < -989)
        return 0;
    return std::exp(tenths * std::log(10.0) / 200);
}

// Inverse of dB10ToGain, rounding down: a gain of 0.5 is -60.2 tenths and returns -61. Results
// stay at or above -990, the value that stands for silence.
int GainTodB10(double gain)
{
    if (gain == 1)
        return 0;
    if (!(gain > 0))
        return -990; // also NaN
    // The small addend keeps a gain that came from a whole number of tenths from dropping one step
    // when its logarithm lands a hair below that number. Without it, repeated conversion could
    // creep downwards.
    const double t = std::floor(200 * std::log10(gain) + 0.00000001);
    if (t < -990)
        return -990;
    // The cap keeps the cast to int defined for an infinite gain; the largest finite double gives
    // only about 61,650.
    return t > 1e9 ? 1000000000 : int(t);
}

// ---- VeltrixAudioMixer -------------------------------------------------------------------------

VeltrixAudioMixer::VeltrixAudioMixer(const QString& name, SourceType sourceType, QWidget* parent)
    : QWidget(parent), m_sourceType(sourceType), m_fader(new VeltrixAudioFader(this))
{
    connect(m_fader, &VeltrixAudioFader::resetPeak, this, &VeltrixAudioMixer::resetPeak);
    // The name must be composed before the two controls are built, because both receive m_name in
    // their constructors. Later renames reach them through mixerNameChanged.
    setName(name);
    m_equaliser = new VeltrixAudioEqualiserControl(m_name, this);
    m_dynamics = new VeltrixAudioDynamicsControl(m_name, this);
    connect(this, &VeltrixAudioMixer::mixerNameChanged, m_equaliser, &VeltrixAudioEqualiserControl::onMixerNameChanged);
    connect(this, &VeltrixAudioMixer::mixerNameChanged, m_dynamics, &VeltrixAudioDynamicsControl::onMixerNameChanged);
}

// Returns the input name unchanged unless the source is one side of a dual-mono pair. Both values
// go into one arg call, so a "%2" inside an operator's input name stays literal text and is not
// replaced by the channel.
QString VeltrixAudioMixer::composeName(const QString& inputName, SourceType sourceType)
{
    if (sourceType != VeltrixSourceDualMonoLeft && sourceType != VeltrixSourceDualMonoRight)
        return inputName;
    const QString channel = sourceType == VeltrixSourceDualMonoLeft ? tr("Left", "Left channel specifier")
                                                                    : tr("Right", "Right channel specifier");
    return tr("%1 %2", "%1 refers to the audio mixer input name, %2 refers to the stereo channel")
        .arg(inputName, tr(" - %1").arg(channel));
}

void VeltrixAudioMixer::setName(const QString& inputName) { m_name = composeName(inputName, m_sourceType); }

// Takes the bare input name and adds the channel suffix again before announcing it, so listeners
// receive the composed name. The setName call in the constructor emits nothing.
void VeltrixAudioMixer::onShortNameChanged(QString inputName)
{
    setName(inputName);
    emit mixerNameChanged(m_name);
}

// ---- AnalogControls ----------------------------------------------------------------------------

const QSize AnalogControls::kAnalogButtonSize(77, 19);

// delayChanged and stereoliserIntensityChanged serve as inputs: the owner connects the source's
// reports to them, and each feeds both this row and the dialog. Edits in the dialog travel the
// other way through the userChanged signals, so m_delay changes only when a report comes back.
AnalogControls::AnalogControls(const QString& name, uint16_t maxDelay, bool hasStereoSimulation, QWidget* parent)
    : QWidget(parent), m_hasStereoSimulation(hasStereoSimulation),
      m_dialog(new VeltrixAudioInputDialog(name, maxDelay, hasStereoSimulation, this))
{
    setFixedSize(kAnalogButtonSize);
    m_dialog->hide();
    m_delayImageName = kDelayZero;
    m_delayImage = SwitcherPixmap(m_delayImageName);
    connect(this, &AnalogControls::delayChanged, this, &AnalogControls::onDelayChanged);
    connect(this, &AnalogControls::delayChanged, m_dialog, &VeltrixAudioInputDialog::setDelay);
    connect(this, &AnalogControls::stereoliserIntensityChanged, this, &AnalogControls::onStereoliserIntensityChanged);
    connect(this, &AnalogControls::stereoliserIntensityChanged, m_dialog,
            &VeltrixAudioInputDialog::setStereoliserIntensity);
    connect(this, &AnalogControls::mixerNameChanged, m_dialog, &VeltrixAudioInputDialog::onMixerNameChanged);
    connect(m_dialog, &VeltrixAudioInputDialog::userChangedDelay, this, &AnalogControls::userChangedDelay);
    connect(m_dialog, &VeltrixAudioInputDialog::userChangedStereoliserIntensity, this,
            &AnalogControls::userChangedStereoliserIntensity);
}

void AnalogControls::onDelayChanged(uint16_t delay)
{
    m_delay = delay;
    m_delayImageName = delay != 0 ? kDelayNonZero : kDelayZero;
    m_delayImage = SwitcherPixmap(m_delayImageName);
    update();
}

// Picks the image for a percentage, with each upper bound inside its band: 25 shows the 0-25
// image, 25.1 the 25-50 one, and anything above 75 the last. Without stereo simulation the image
// stays null, which paintEvent takes as nothing to draw.
void AnalogControls::onStereoliserIntensityChanged(double x)
{
    if (!m_hasStereoSimulation)
        return;
    // NaN fails every comparison below and would otherwise end up with the 75-100 image; the
    // previous image is kept instead.
    if (std::isnan(x))
        return;
    if (x <= 0)
        m_stereoImageName = kStereoOff;
    else if (x <= 25)
        m_stereoImageName = kStereo_0_25pc;
    else if (x <= 50)
        m_stereoImageName = kStereo_25_50pc;
    else if (x <= 75)
        m_stereoImageName = kStereo_50_75pc;
    else
        m_stereoImageName = kStereo_75_100pc;
    m_stereoImage = SwitcherPixmap(m_stereoImageName);
    update();
}

// The dialog is created once with the row and only shown here, so a click while it is already open
// brings the same dialog to the front.
void AnalogControls::mousePressEvent(QMouseEvent* event)
{
    m_dialog->show();
    m_dialog->activateWindow();
    m_dialog->raise();
    event->accept();
}

void AnalogControls::paintEvent(QPaintEvent*)
{
    SwitcherPainter sp(this);
    QPainter* p = sp.painter();
    p->setRenderHint(QPainter::Antialiasing);
    sp.setPen(ColourPalette::kHurricaneGrey);
    sp.setBrush(ColourPalette::kNightSkyGrey);
    sp.drawRoundedRectHQ(rect(), 6, 6);
    const int W = width();
    const int H = height();
    if (m_hasStereoSimulation) {
        p->setPen(ColourPalette::kAsphaltGrey);
        p->drawLine(QPointF(W / 2 + sp.lineOffset(), 1), QPointF(W / 2 + sp.lineOffset(), H));
    }
    const QSize di = m_delayImage.logicalSize();
    // With stereo simulation the delay part keeps to the left half, starting at 4. Alone it is
    // centred and then shifted 10 left to leave room for the number: in a row 77 wide, an image 17
    // wide starts at 20.
    const int dx = m_hasStereoSimulation ? 4 : (W - di.width()) / 2 - 10;
    p->drawPixmap(dx, (H - di.height()) / 2, m_delayImage);

    const QString text = QLocale().toString(m_delay);
    p->setFont(kDelayTextFont());
    // drawText takes a baseline, and the tight rectangle's top is negative above it, so
    // subtracting top turns the centred top edge into a baseline. With a height of 19 and digits 8
    // tall with top -8, the baseline is 5 + 8 = 13.
    const QRect tight = QFontMetrics(kDelayTextFont()).tightBoundingRect(text);
    p->setPen(m_delay == 0 ? ColourPalette::kGrey2 : ColourPalette::kWhite);
    p->drawText(QPoint(dx + di.width() + 3, (H - tight.height()) / 2 - tight.top()), text);

    if (!m_stereoImage.isNull()) {
        const QSize si = m_stereoImage.logicalSize();
        p->drawPixmap(W - 10 - si.width(), (H - si.height()) / 2, m_stereoImage);
    }
}

// ---- VeltrixInputAudioMixer --------------------------------------------------------------------

const QSize VeltrixInputAudioMixer::kSoloButtonSize(36, 36);
const QSize VeltrixInputAudioMixer::kSingleButtonSize(75, 21);
// The two halves add up to 75, the width of the single button, so the button row is equally wide
// in either arrangement.
const QSize VeltrixInputAudioMixer::kOnButtonSize(38, 21);
const QSize VeltrixInputAudioMixer::kAFVButtonSize(37, 21);

// Asks the given interfaces only for what decides the layout and binds none of them; the strip
// stays disabled until setInterface or an activity report enables it. A failed query counts as
// type 0, no delay or no stereo simulation, which leaves the analog row out.
VeltrixInputAudioMixer::VeltrixInputAudioMixer(const QString& name, SourceType sourceType, IVynSwitcherInput*,
                                               IVynSwitcherVeltrixAudioInput* audioInput,
                                               IVynSwitcherVeltrixAudioSource* source, QWidget* parent)
    : VeltrixAudioMixer(name, sourceType, parent), m_layout(new QVBoxLayout(this)), m_tallyLabel(new QLabel(this))
{
    uint32_t type = 0;
    if (audioInput && audioInput->GetType(&type) != S_OK)
        type = 0;
    bool hasStereo = false;
    uint16_t maxDelay = 0;
    if (source) {
        if (source->HasStereoSimulation(&hasStereo) != S_OK)
            hasStereo = false;
        if (source->GetMaxDelayFrames(&maxDelay) != S_OK)
            maxDelay = 0;
    }
    // An audio-only input with a maximum delay of 0 and no stereo simulation gets no row. When the
    // row is present, the gain dial is the small one.
    const bool withRow = type == kTypeAudioIn && (maxDelay != 0 || hasStereo);

    m_layout->setContentsMargins(0, 0, 0, 10);
    m_layout->setSpacing(6);
    m_tallyLabel->setFixedWidth(77);
    m_tallyLabel->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_tallyLabel);

    m_gain = new VeltrixAudioInputGain(this, withRow ? VeltrixAudioDial::Small : VeltrixAudioDial::Regular, sourceType);
    m_layout->addWidget(m_gain, 0, Qt::AlignHCenter);
    if (withRow) {
        m_analog = new AnalogControls(m_name, maxDelay, hasStereo, this);
        m_layout->addWidget(m_analog, 0, Qt::AlignHCenter);
    }
    m_layout->addWidget(m_equaliser, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_dynamics, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_fader, 10, Qt::AlignHCenter);
    // Remembers the slot right after the fader, 6 with the analog row and 5 without. The button
    // row takes that slot for now and moves down one when a pan dial is inserted.
    m_panIndex = m_layout->count();

    m_on = new QPushButton(tr("ON", "audio on"), this);
    m_afv = new QPushButton(tr("AFV", "audio follows video"), this);
    setUpToggle(m_on);
    setUpToggle(m_afv);
    m_on->hide();
    m_afv->hide();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_on);
    row->addWidget(m_afv);
    m_layout->addLayout(row);
    m_layout->addSpacing(6);
    m_solo = new QPushButton(this);
    m_solo->setObjectName(QStringLiteral("SoloAudioToggleButton"));
    m_solo->setCheckable(true);
    m_solo->setFlat(true);
    m_solo->setFixedSize(kSoloButtonSize);
    m_layout->addWidget(m_solo, 0, Qt::AlignHCenter);

    // Both dials exist from the start but only one is in the layout at a time. They are hidden
    // explicitly so that the one outside the layout does not appear on top of the strip when the
    // strip is shown.
    m_panLarge = new VeltrixAudioPan(VeltrixAudioDial::Regular, this);
    m_panSmall = new VeltrixAudioPan(VeltrixAudioDial::Small, this);
    m_panLarge->hide();
    m_panSmall->hide();
    setFixedWidth(m_fader->width());
    showTallyImage(kTallyInactive);
    setEnabled(false);

    APIVeltrixAudioSource* s = &m_sourceWrapper;
    connect(s, &APIVeltrixAudioSource::isActiveChanged, this, &QWidget::setEnabled);
    connect(s, &APIVeltrixAudioSource::stereoliserIntensityChanged, this,
            &VeltrixInputAudioMixer::onStereoliserIntensityChanged);
    connect(s, &APIVeltrixAudioSource::mixOptionChanged, this, &VeltrixInputAudioMixer::setTally);
    connect(s, &APIVeltrixAudioSource::mixOptionChanged, this, &VeltrixInputAudioMixer::onMixOptionChanged);
    connect(s, &APIVeltrixAudioSource::mixedInChanged, this, &VeltrixInputAudioMixer::onMixedInChanged);
    connect(s, &APIVeltrixAudioSource::mixedInChanged, m_dynamics, &VeltrixAudioDynamicsControl::onMixedInChanged);
    connect(s, &APIVeltrixAudioSource::inputGainChanged, m_gain, &VeltrixAudioDialItem::setValue);
    connect(m_gain, &VeltrixAudioDialItem::valueChanged, s, &APIVeltrixAudioSource::setInputGain);
    connect(s, &APIVeltrixAudioSource::faderGainChanged, m_fader, &VeltrixAudioFader::setGain);
    connect(m_fader, &VeltrixAudioFader::gainChanged, s, &APIVeltrixAudioSource::setFaderGain);
    connect(s, &APIVeltrixAudioSource::outputLevelNotification, m_fader, &VeltrixAudioFader::setVuLevels);
    // Both dials follow the source, so the hidden one already holds the current pan when the
    // layout switches to it.
    for (VeltrixAudioPan* pan : {m_panLarge, m_panSmall}) {
        connect(s, &APIVeltrixAudioSource::panChanged, pan, &VeltrixAudioDialItem::setValue);
        connect(pan, &VeltrixAudioDialItem::valueChanged, s, &APIVeltrixAudioSource::setPan);
    }
    connect(m_on, &QPushButton::toggled, this, &VeltrixInputAudioMixer::onMixOptionOnToggled);
    connect(m_afv, &QPushButton::toggled, this, &VeltrixInputAudioMixer::onMixOptionAFVToggled);
    connect(m_solo, &QPushButton::toggled, this, &VeltrixInputAudioMixer::onSoloClicked);
    connect(&m_soloWrapper, &APIVeltrixAudioSolo::soloChanged, this, &VeltrixInputAudioMixer::onSoloChanged);
    connect(&m_soloWrapper, &APIVeltrixAudioSolo::soloInputChanged, this, &VeltrixInputAudioMixer::onSoloChanged);
    if (m_analog) {
        connect(this, &VeltrixAudioMixer::mixerNameChanged, m_analog, &AnalogControls::mixerNameChanged);
        connect(s, &APIVeltrixAudioSource::delayFramesChanged, m_analog, &AnalogControls::delayChanged);
        connect(s, &APIVeltrixAudioSource::stereoliserIntensityChanged, m_analog,
                &AnalogControls::stereoliserIntensityChanged);
        connect(m_analog, &AnalogControls::userChangedDelay, s, &APIVeltrixAudioSource::setDelayFrames);
        connect(m_analog, &AnalogControls::userChangedStereoliserIntensity, s,
                &APIVeltrixAudioSource::setStereoliserIntensity);
    }
}

// Unbinding here happens while the wrappers and child widgets still exist, since members are
// destroyed after this body and children later still, in QWidget's destructor.
VeltrixInputAudioMixer::~VeltrixInputAudioMixer() { setInterface(nullptr, nullptr, nullptr, nullptr); }

void VeltrixInputAudioMixer::showTallyImage(const QString& name)
{
    m_tallyImageName = name;
    m_tallyLabel->setPixmap(SwitcherPixmap(name));
}

// Enables the button again because an earlier binding to another input type may have disabled it.
// The caller must repolish the button for the new object name to affect its style.
void VeltrixInputAudioMixer::placeButton(QPushButton* button, const char* objectName, const QSize& size)
{
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedSize(size);
    button->setEnabled(true);
    button->show();
}

// Moves the strip to another source or, with nulls, to none. The old source is finished with
// first, then the wrappers are rebound, and only then are ids, effects and buttons read from the
// new binding.
void VeltrixInputAudioMixer::setInterface(IVynSwitcherInput* input, IVynSwitcherVeltrixAudioInput* audioInput,
                                          IVynSwitcherVeltrixAudioSource* source, IVynSwitcherVeltrixAudioSolo* solo)
{
    // Must come before the rebinding below, while the wrapper still refers to the old source.
    if (m_sourceWrapper.isBound())
        m_sourceWrapper.resetOutputPeakLevels();
    // The old source is still bound here. Unblocked, unchecking ON would run its toggled handler
    // and switch that source off, and unchecking solo would end the solo.
    for (QPushButton* b : {m_on, m_afv, m_solo}) {
        const QSignalBlocker blocker(b);
        b->setChecked(false);
    }

    m_inputWrapper.setInterface(input);
    m_audioInputWrapper.setInterface(audioInput);
    m_sourceWrapper.setInterface(source);
    m_soloWrapper.setInterface(solo);

    m_panLarge->setValue(0);
    m_tally = kOff;
    showTallyImage(kTallyInactive);

    IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
    IVynSwitcherVeltrixAudioDynamicsProcessor* dyn = nullptr;
    if (source) {
        bool active = false;
        setEnabled(m_sourceWrapper.isActive(active) && active);
        void* effect = nullptr;
        // This method holds the reference getEffect returns and gives it up below, after the
        // controls have been handed the pointer. A failed call leaves the pointer null, so that
        // control is unbound.
        if (m_sourceWrapper.getEffect(IID_IVynSwitcherVeltrixAudioEqualizer, &effect))
            eq = static_cast<IVynSwitcherVeltrixAudioEqualizer*>(effect);
        effect = nullptr;
        if (m_sourceWrapper.getEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, &effect))
            dyn = static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(effect);
    } else {
        setEnabled(false);
    }
    // An effect the source does not return leaves its button unbound.
    m_equaliser->setInterface(eq);
    m_dynamics->setInterface(dyn);
    if (eq)
        eq->Release();
    if (dyn)
        dyn->Release();

    // -1 stays in place when an id cannot be read, so no id of the previous source is left for
    // onSoloChanged to compare with.
    m_inputId = -1;
    long long id = -1;
    if (m_audioInputWrapper.getAudioInputId(id))
        m_inputId = id;
    m_sourceId = -1;
    if (m_sourceWrapper.getId(id))
        m_sourceId = id;
    m_solo->setEnabled(solo != nullptr);

    unsigned int type = 0;
    if (!m_audioInputWrapper.getAudioInputType(type))
        type = 0;
    // Audio-only and MADI inputs get ON alone, the media player AFV alone, and other types both. A
    // failed type read gives 0 and so also both. Disabling the unused button matters beyond hiding
    // it, because onMixOptionChanged uses the enabled state to decide which buttons to update.
    if (!audioInput) {
        m_on->hide();
        m_afv->hide();
    } else if (type == kTypeAudioIn || type == kTypeMADI) {
        m_afv->hide();
        m_afv->setEnabled(false);
        placeButton(m_on, "DefaultAudioToggleButton", kSingleButtonSize);
    } else if (type == kTypeMediaPlayer) {
        m_on->hide();
        m_on->setEnabled(false);
        placeButton(m_afv, "DefaultAudioToggleButton", kSingleButtonSize);
    } else {
        placeButton(m_on, "LeftAudioToggleButton", kOnButtonSize);
        placeButton(m_afv, "RightAudioToggleButton", kAFVButtonSize);
    }
    // Style sheet rules that select by object name are resolved when a widget is polished, so the
    // names set above take effect only after this unpolish and polish.
    style()->unpolish(m_on);
    style()->polish(m_on);
    style()->unpolish(m_afv);
    style()->polish(m_afv);

    // The flushes come after the ids and buttons are settled: onSoloChanged compares against the
    // ids, and onMixOptionChanged skips disabled buttons.
    m_inputWrapper.flush();
    m_audioInputWrapper.flush();
    m_sourceWrapper.flush();
    m_soloWrapper.flush();

    m_dynamics->setDynamicsVUMeterMode(inStereoMode());
}

// True for a stereo source, and for a mono one only if it has a stereoliser with an intensity
// above 0. Any failed read gives false, so an unbound strip is metered as mono.
bool VeltrixInputAudioMixer::inStereoMode()
{
    unsigned int type = 0;
    if (!m_sourceWrapper.getSourceType(type))
        return false;
    if (type == kSourceStereo)
        return true;
    if (type != kSourceMono)
        return false;
    bool has = false;
    double intensity = 0;
    return m_sourceWrapper.hasStereoliser(has) && has && m_sourceWrapper.getStereoliserIntensity(intensity) &&
           intensity > 0;
}

// Shows a reported option without sending it back. If AFV is checked and the operator presses ON,
// the report of kOn unchecks AFV here; without the blocker that would run onMixOptionAFVToggled
// and set the source to kOff, undoing the press.
void VeltrixInputAudioMixer::onMixOptionChanged(VynSwitcherVeltrixAudioMixOption option)
{
    m_fader->setActive(option == kOn || option == kAFV);
    m_panLarge->setEnabled(true);
    if (m_on->isEnabled()) {
        const QSignalBlocker blocker(m_on);
        m_on->setChecked(option == kOn);
    }
    if (m_afv->isEnabled()) {
        const QSignalBlocker blocker(m_afv);
        m_afv->setChecked(option == kAFV);
    }
}

// AFV alone does not say whether the source is heard, so the mixed-in state is read as well: AFV
// and mixed in shows the ON image, AFV otherwise, or after a failed read, the AFV image. An
// unknown option is stored but leaves the image as it was.
void VeltrixInputAudioMixer::setTally(VynSwitcherVeltrixAudioMixOption option)
{
    m_tally = option;
    if (option == kOn) {
        showTallyImage(kTallyOn);
    } else if (option == kAFV) {
        bool mixedIn = false;
        showTallyImage(m_sourceWrapper.getMixedIn(mixedIn) && mixedIn ? kTallyOn : kTallyAFV);
    } else if (option == kOff) {
        showTallyImage(kTallyInactive);
    }
}

// The argument is not needed because setTally reads the mixed-in state itself. Passing the stored
// option again lets an AFV strip switch images when only that state changes.
void VeltrixInputAudioMixer::onMixedInChanged(bool) { setTally(m_tally); }

void VeltrixInputAudioMixer::onMixOptionOnToggled() { m_sourceWrapper.setMixOption(m_on->isChecked() ? kOn : kOff); }

void VeltrixInputAudioMixer::onMixOptionAFVToggled()
{
    m_sourceWrapper.setMixOption(m_afv->isChecked() ? kAFV : kOff);
}

// Connected to toggled, so it also runs for changes made in code unless they are blocked. Turning
// solo off leaves the selected input and source as they are.
void VeltrixInputAudioMixer::onSoloClicked(bool checked)
{
    m_soloWrapper.setSolo(checked);
    if (checked)
        m_soloWrapper.setSoloInputId(m_inputId, m_sourceId);
}

// Handles both solo reports, since the button depends on the switch and on the selected ids
// together. When solo moves to another source, this button is unchecked with signals blocked;
// otherwise onSoloClicked would turn off the solo that had just moved. If either read fails, the
// button keeps its state.
void VeltrixInputAudioMixer::onSoloChanged()
{
    bool solo = false;
    long long input = -1, source = -1;
    if (!m_soloWrapper.getSolo(solo) || !m_soloWrapper.getSoloInputId(input, source))
        return;
    const QSignalBlocker blocker(m_solo);
    m_solo->setChecked(solo && input == m_inputId && source == m_sourceId);
}

// With Control held, this strip only emits the signal and does not reset its own peaks, so whoever
// receives resetAllPeakLevels has to include it.
void VeltrixInputAudioMixer::resetPeak()
{
    if (Keyboard::instance()->isKeyDown(VynKeyControl))
        emit resetAllPeakLevels();
    else
        m_sourceWrapper.resetOutputPeakLevels();
}

void VeltrixInputAudioMixer::onStereoliserIntensityChanged(double intensity)
{
    m_dynamics->setDynamicsVUMeterMode(intensity > 0);
}

// Finds the dial from the layout itself, so there is no separate flag to keep in step. Before the
// first insertion the slot holds the button row, a layout whose item has no widget, and the result
// is null.
VeltrixAudioPan* VeltrixInputAudioMixer::shownPan() const
{
    if (m_panIndex >= m_layout->count())
        return nullptr;
    QWidget* w = m_layout->itemAt(m_panIndex)->widget();
    if (w == m_panLarge)
        return m_panLarge;
    if (w == m_panSmall)
        return m_panSmall;
    return nullptr;
}

void VeltrixInputAudioMixer::increaseWindowSizes(bool large)
{
    m_fader->increaseFaderSize(large);
    m_equaliser->setFixedHeight(large ? 37 : 30);
    m_dynamics->setFixedHeight(large ? 77 : 50);
    VeltrixAudioPan* want = large ? m_panLarge : m_panSmall;
    VeltrixAudioPan* shown = shownPan();
    if (shown == want)
        return;
    // The old dial leaves before the new one enters, so m_panIndex stays the right slot and the
    // button row ends up directly below again. The new dial is still explicitly hidden after
    // insertion; paintEvent shows it.
    if (shown) {
        shown->hide();
        m_layout->removeWidget(shown);
    }
    m_layout->insertWidget(m_panIndex, want, 0, Qt::AlignHCenter);
}

// Shows a newly inserted pan dial at the strip's next paint. The visibility test keeps later
// paints from calling setVisible again.
void VeltrixInputAudioMixer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (VeltrixAudioPan* pan = shownPan())
        if (!pan->isVisible())
            pan->setVisible(true);
}
