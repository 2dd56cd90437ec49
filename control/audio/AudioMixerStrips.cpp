/*
 * Connects the strips' widgets to the switcher's wrappers in both directions: reports set faders,
 * buttons and tally, and operator actions call the wrappers' setters. Button states that come from
 * reports are set with signals blocked, so they are not sent back as commands. setInterface clears
 * the old state, rebinds the wrappers, arranges the controls for what the switcher offers and
 * flushes the wrappers last; the destructors call it with nulls to detach.
 */
#include "AudioMixerStrips.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QPainter>
#include <QSignalBlocker>

namespace {

const QString kTallyOn = QStringLiteral(":/AudioMixer_Cam_Indicator_ON.png");
const QString kTallyAFV = QStringLiteral(":/AudioMixer_Cam_Indicator_AFV.png");
const QString kTallyInactive = QStringLiteral(":/AudioMixer_Cam_Indicator_Inactive.png");

const uint32_t kOff = VynFourCC("offf");
const uint32_t kOn = VynFourCC("onon");
const uint32_t kAFV = VynFourCC("afvv");

QPushButton* makeToggle(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setFlat(true);
    b->setFont(SwitcherFont(12, 1, false));
    return b;
}

void setNameColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// With signals blocked, clearing a button does not run its toggled handler, which would send "off"
// to the switcher.
void uncheck(QPushButton* b)
{
    const QSignalBlocker blocker(b);
    b->setChecked(false);
}

// Style sheet rules chosen by object name are not applied again when the name changes; unpolishing
// and polishing makes Qt look them up anew.
void restyle(QPushButton* b)
{
    b->style()->unpolish(b);
    b->style()->polish(b);
}

} // namespace

// ---- InputAudioMixer ---------------------------------------------------------------------------

InputAudioMixer::InputAudioMixer(const QString& name, QWidget* parent)
    : AudioMixer(name, parent), m_tallyLabel(new QLabel(m_name)), m_tally(kOff), m_balance(new AudioBalance(m_controls)),
      m_on(makeToggle(tr("ON", "audio on"), m_controls)), m_afv(makeToggle(tr("AFV", "audio follows video"), m_controls)),
      m_solo(new QPushButton(m_controls))
{
    setFixedWidth(77);
    m_tallyLabel->setGeometry(QRect(kTallyPos(), QSize(77, 17)));
    m_tallyLabel->setAlignment(Qt::AlignHCenter);
    m_balance->move(kBalancePos());
    m_on->hide();
    m_afv->hide();
    m_solo->setObjectName(QStringLiteral("SoloAudioToggleButton"));
    m_solo->setCheckable(true);
    m_solo->setFlat(true);
    m_solo->setGeometry(kSoloButtonRect());
    showTally(kTallyInactive, ColourPalette::kRaincloudGrey);
    // The strip stays disabled until setInterface gives it an audio input.
    setEnabled(false);

    // The tally depends on both the mix option and whether the input is mixed in, so either change
    // redraws it; the option also sets the buttons.
    connect(&m_audioInput, &APIAudioInput::mixedInChanged, this, &InputAudioMixer::onMixedInChanged);
    connect(&m_audioInput, &APIAudioInput::mixOptionChanged, this, &InputAudioMixer::setTally);
    connect(&m_audioInput, &APIAudioInput::mixOptionChanged, this, &InputAudioMixer::onMixOptionChanged);
    connect(&m_input, &APIInput::shortNameChanged, this, &InputAudioMixer::onShortNameChanged);
    connect(&m_audioInput, &APIAudioInput::levelNotification, m_fader, &AudioFader::setVuLevels);
    connect(&m_audioInput, &APIAudioInput::gainChanged, m_fader, &AudioFader::setGain);
    connect(m_fader, &AudioFader::gainChanged, &m_audioInput, &APIAudioInput::setGain);
    connect(&m_audioInput, &APIAudioInput::balanceChanged, m_balance, qOverload<double>(&AudioBalance::setValue));
    connect(m_balance, &AudioBalance::valueChanged, &m_audioInput, &APIAudioInput::setBalance);
    // toggled also fires for setChecked from code, which is why onMixOptionChanged and
    // onSoloChanged must block signals.
    connect(m_on, &QPushButton::toggled, this, &InputAudioMixer::onMixOptionOnToggled);
    connect(m_afv, &QPushButton::toggled, this, &InputAudioMixer::onMixOptionAFVToggled);
    connect(m_solo, &QPushButton::toggled, this, &InputAudioMixer::onSoloClicked);
    connect(&m_monitor, &APIAudioMonitorOutput::soloInputChanged, this, &InputAudioMixer::onSoloChanged);
    connect(&m_monitor, &APIAudioMonitorOutput::soloChanged, this, &InputAudioMixer::onSoloChanged);
    connect(&m_monitor, &APIAudioMonitorOutput::monitorEnabledChanged, m_solo, &QWidget::setEnabled);
}

// Detaches while the widgets and wrappers still exist. A bound input also has its peaks reset; the
// virtual resetThisPeak still resolves to this class here.
InputAudioMixer::~InputAudioMixer() { setInterface(QString(), nullptr, nullptr, nullptr, nullptr); }

void InputAudioMixer::showTally(const QString& image, const QColor& nameColour)
{
    // Tally updates often repeat the same state, so the pixmap is replaced only when the image
    // name changes; the name colour is set each time.
    if (m_tallyImageName != image) {
        m_tallyImageName = image;
        m_tallyLabel->setPixmap(SwitcherPixmap(image));
    }
    setNameColour(m_name, nameColour);
}

void InputAudioMixer::setInterface(QString name, IVynSwitcherAudioMixer* mixer, IVynSwitcherInput* input,
                                   IVynSwitcherAudioInput* audioInput, IVynSwitcherAudioMonitorOutput* monitor)
{
    m_name->setText(name);
    // Has to come before the rebinding below, so the reset reaches the input that is being left.
    if (m_audioInput.isBound())
        resetThisPeak();
    uncheck(m_on);
    uncheck(m_afv);
    uncheck(m_solo);

    m_mixer.setInterface(mixer);
    m_input.setInterface(input);
    m_audioInput.setInterface(audioInput);
    m_monitor.setInterface(monitor);

    m_balance->setValue(0.0);
    setTally(kOff);
    // -1 stands for an unknown id; onSoloChanged compares the monitor's solo input with this
    // value.
    m_inputId = -1;
    long long id = -1;
    if (m_audioInput.getAudioInputId(id))
        m_inputId = id;
    // Solo starts out disabled and waits for the monitor's monitorEnabledChanged.
    m_solo->setEnabled(false);

    unsigned int type = 0;
    // An unreadable type becomes 0 and so takes the last branch, the one with both buttons.
    if (!m_audioInput.getAudioInputType(type))
        type = 0;
    if (!audioInput) {
        m_on->hide();
        m_afv->hide();
    } else if (type == VynFourCC("adin")) {
        // The unused button is disabled as well as hidden, because onMixOptionChanged goes by
        // isEnabled() to decide which buttons to update. An external input gets ON alone, a media
        // player AFV alone.
        m_afv->hide();
        m_afv->setEnabled(false);
        m_on->setObjectName(QStringLiteral("DefaultAudioToggleButton"));
        m_on->setGeometry(kSingleButtonRect());
        m_on->setEnabled(true);
        m_on->show();
    } else if (type == VynFourCC("mdpy")) {
        m_on->hide();
        m_on->setEnabled(false);
        m_afv->setObjectName(QStringLiteral("DefaultAudioToggleButton"));
        m_afv->setGeometry(kSingleButtonRect());
        m_afv->setEnabled(true);
        m_afv->show();
    } else {
        m_on->setObjectName(QStringLiteral("LeftAudioToggleButton"));
        m_on->setGeometry(kOnButtonRect());
        m_afv->setObjectName(QStringLiteral("RightAudioToggleButton"));
        m_afv->setGeometry(kAFVButtonRect());
        for (QPushButton* b : {m_on, m_afv}) {
            b->setEnabled(true);
            b->show();
        }
    }
    // The branches above may have given the buttons new object names, which take effect only after
    // this.
    restyle(m_on);
    restyle(m_afv);

    // Must precede the flushes: under a disabled parent isEnabled() is false for the buttons too,
    // and onMixOptionChanged would skip them.
    setEnabled(audioInput != nullptr);
    m_input.flush();
    m_audioInput.flush();
    m_monitor.flush();
}

void InputAudioMixer::setTally(VynSwitcherAudioMixOption option)
{
    // Kept so that onMixedInChanged can redraw the tally without asking for the option again.
    m_tally = option;
    if (option == kOn) {
        showTally(kTallyOn, ColourPalette::kBonesGrey);
    } else if (option == kAFV) {
        bool mixedIn = false;
        // An input that follows video is lit as on only while it is really in the mix; if that
        // cannot be read, the AFV image is shown. An option other than the three known ones leaves
        // the tally as it was.
        showTally(m_audioInput.getMixedIn(mixedIn) && mixedIn ? kTallyOn : kTallyAFV, ColourPalette::kBonesGrey);
    } else if (option == kOff) {
        showTally(kTallyInactive, ColourPalette::kRaincloudGrey);
    }
}

void InputAudioMixer::onMixedInChanged(bool) { setTally(m_tally); }

void InputAudioMixer::onMixOptionChanged(VynSwitcherAudioMixOption option)
{
    // Fader and balance look active for ON and AFV alike, even when an AFV input is not in the mix
    // at the moment.
    const bool active = option == kOn || option == kAFV;
    m_fader->setActive(active);
    m_balance->setActive(active);
    if (m_on->isEnabled()) {
        // Needed when the option moves from ON to AFV: unchecking ON with signals live would call
        // setMixOption(kOff) and undo the change.
        const QSignalBlocker blocker(m_on);
        m_on->setChecked(option == kOn);
    }
    if (m_afv->isEnabled()) {
        const QSignalBlocker blocker(m_afv);
        m_afv->setChecked(option == kAFV);
    }
}

// Releasing a checked button means off, not a return to the other option.
void InputAudioMixer::onMixOptionOnToggled() { m_audioInput.setMixOption(m_on->isChecked() ? kOn : kOff); }

void InputAudioMixer::onMixOptionAFVToggled() { m_audioInput.setMixOption(m_afv->isChecked() ? kAFV : kOff); }

void InputAudioMixer::onSoloClicked(bool checked)
{
    m_monitor.setSolo(checked);
    // The setter takes an int, so an id outside that range is not sent. Switching solo off leaves
    // the monitor's chosen input alone.
    if (checked && m_inputId >= INT32_MIN && m_inputId <= INT32_MAX)
        m_monitor.setSoloInputId(int(m_inputId));
}

// The strips share one monitor output, so each lights its button only if solo is on and names its
// own input; choosing solo on another strip thus releases this one. If either value cannot be
// read, the button keeps its state.
void InputAudioMixer::onSoloChanged()
{
    bool solo = false;
    long long input = -1;
    if (!m_monitor.getSolo(solo) || !m_monitor.getSoloInputId(input))
        return;
    const QSignalBlocker blocker(m_solo);
    m_solo->setChecked(solo && input == m_inputId);
}

void InputAudioMixer::onShortNameChanged()
{
    QString name;
    // A failed read keeps the name given to setInterface.
    if (m_input.getShortName(name))
        m_name->setText(name);
}

void InputAudioMixer::resetThisPeak() { m_audioInput.resetLevelNotificationPeaks(); }

// ---- MasterAudioMixer --------------------------------------------------------------------------

MasterAudioMixer::MasterAudioMixer(QWidget* parent)
    : AudioMixer(tr("Master"), parent), m_indicatorLabel(new QLabel(m_name)),
      m_monitorFader(new AudioMonitorFader(m_controls)),
      m_on(makeToggle(tr("ON", "audio on push button"), m_controls)),
      m_dim(makeToggle(tr("DIM", "dim audio push button"), m_controls)),
      m_afv(makeToggle(tr("AFV", "AFV audio push button"), m_controls)), m_headphones(new AudioHeadphoneOutput(m_controls))
{
    m_indicator = new FadeToBlackIndicator(m_indicatorLabel, this);
    setFixedWidth(98);
    setContentsMargins(0, 0, 0, 0);
    m_indicatorLabel->setGeometry(QRect(kFadeToBlackIndicatorPos(), QSize(98, 17)));
    m_indicatorLabel->setAlignment(Qt::AlignHCenter);
    m_monitorFader->move(kMonitorFaderPos());
    m_on->setObjectName(QStringLiteral("LeftAudioToggleButton"));
    m_on->setGeometry(kOnButtonRect());
    m_dim->setObjectName(QStringLiteral("DimAudioToggleButton"));
    m_dim->setGeometry(kDimButtonRect());
    m_afv->setObjectName(QStringLiteral("DefaultAudioToggleButton"));
    m_afv->setGeometry(kAFVButtonRect());
    m_headphones->setGeometry(kHeadphoneRect());
    // The master has no mix option, so its fader is set active once and stays so.
    m_fader->setActive(true);
    setEnabled(false);

    connect(&m_mixer, &APIAudioMixer::levelNotification, m_fader, &AudioFader::setVuLevels);
    connect(&m_mixer, &APIAudioMixer::gainChanged, m_fader, &AudioFader::setGain);
    connect(m_fader, &AudioFader::gainChanged, &m_mixer, &APIAudioMixer::setGain);
    connect(&m_mixer, &APIAudioMixer::followFadeToBlackChanged, this, &MasterAudioMixer::updateFadeToBlackIndicator);
    connect(&m_monitor, &APIAudioMonitorOutput::gainChanged, m_monitorFader, &AudioMonitorFader::setValue);
    connect(m_monitorFader, &AudioMonitorFader::valueChanged, &m_monitor, &APIAudioMonitorOutput::setGain);
    connect(&m_monitor, &APIAudioMonitorOutput::monitorEnabledChanged, this, &MasterAudioMixer::enableMonitorFader);
    connect(&m_monitor, &APIAudioMonitorOutput::monitorEnabledChanged, m_on, &QWidget::setEnabled);
    connect(&m_monitor, &APIAudioMonitorOutput::monitorEnabledChanged, m_dim, &QWidget::setEnabled);
    connect(&m_monitor, &APIAudioMonitorOutput::muteChanged, this, &MasterAudioMixer::onMuteDimChanged);
    connect(&m_monitor, &APIAudioMonitorOutput::dimChanged, this, &MasterAudioMixer::onMuteDimChanged);
    // These buttons use clicked, which setChecked does not emit, so handlers run for the
    // operator's presses alone.
    connect(m_on, &QPushButton::clicked, this, &MasterAudioMixer::onOnClicked);
    connect(m_dim, &QPushButton::clicked, this, &MasterAudioMixer::onDimClicked);
    connect(m_afv, &QPushButton::clicked, this, &MasterAudioMixer::onAFVClicked);
    connect(&m_headphoneWrapper, &APIAudioHeadphoneOutput::gainChanged, m_headphones, &AudioHeadphoneOutput::setGain);
    connect(&m_headphoneWrapper, &APIAudioHeadphoneOutput::inputProgramOutGainChanged, m_headphones,
            &AudioHeadphoneOutput::setProgramOutGain);
    connect(&m_headphoneWrapper, &APIAudioHeadphoneOutput::inputTalkbackGainChanged, m_headphones,
            &AudioHeadphoneOutput::setTalkbackGain);
    connect(&m_headphoneWrapper, &APIAudioHeadphoneOutput::inputSidetoneGainChanged, m_headphones,
            &AudioHeadphoneOutput::setSidetoneGain);
    connect(m_headphones, &AudioHeadphoneOutput::gainChanged, &m_headphoneWrapper, &APIAudioHeadphoneOutput::setGain);
    connect(m_headphones, &AudioHeadphoneOutput::programOutGainChanged, &m_headphoneWrapper,
            &APIAudioHeadphoneOutput::setInputProgramOutGain);
    connect(m_headphones, &AudioHeadphoneOutput::talkbackGainChanged, &m_headphoneWrapper,
            &APIAudioHeadphoneOutput::setInputTalkbackGain);
    connect(m_headphones, &AudioHeadphoneOutput::sidetoneGainChanged, &m_headphoneWrapper,
            &APIAudioHeadphoneOutput::setInputSidetoneGain);
    // The indicator's own changes and the mixer's follow setting both end in the same update,
    // which reads the setting afresh.
    connect(m_indicator, &FadeToBlackIndicator::changed, this, &MasterAudioMixer::updateFadeToBlackIndicator);
}

// Detaches the wrappers and the indicator before the members and child widgets are destroyed.
MasterAudioMixer::~MasterAudioMixer() { setInterface(nullptr, nullptr, nullptr, nullptr); }

void MasterAudioMixer::setInterface(IVynSwitcherAudioMixer* mixer, IVynSwitcherAudioMonitorOutput* monitor,
                                    IVynSwitcherAudioHeadphoneOutput* headphones, IVynSwitcher* switcher)
{
    // Flashing stops and the peaks are reset while the previous mixer is still bound.
    m_indicator->stopFlashing();
    if (m_mixer.isBound())
        resetThisPeak();
    for (QPushButton* b : {m_on, m_dim, m_afv})
        uncheck(b);
    // The monitor controls wait for a report that the monitor is enabled. AFV does not depend on
    // the monitor and is left out here.
    m_on->setEnabled(false);
    m_dim->setEnabled(false);
    m_monitorFader->setEnabled(false);
    // The monitor controls and the headphone panel share the strip's place: a switcher that
    // reports both gets the monitor output (the input strips' solo works on it) and the headphone
    // panel stays hidden and unbound. The programme-out fader, meter and AFV are bound either way.
    if (monitor && headphones)
        headphones = nullptr;

    m_monitorFader->setVisible(monitor != nullptr);
    m_on->setVisible(monitor != nullptr);
    m_dim->setVisible(monitor != nullptr);
    m_headphones->setVisible(headphones != nullptr);

    m_mixer.setInterface(mixer);
    m_monitor.setInterface(monitor);
    m_headphoneWrapper.setInterface(headphones);
    setEnabled(mixer != nullptr);

    // The indicator lets go of the previous switcher first and gets the new one only when there is
    // a mixer too.
    m_indicator->setSwitcher(nullptr);
    if (mixer && switcher && !m_indicator->setSwitcher(switcher))
        return;

    m_mixer.flush();
    m_monitor.flush();
    m_headphoneWrapper.flush();
}

void MasterAudioMixer::onOnClicked(bool checked)
{
    // ON and DIM act as a pair. While dimmed, ON is unchecked, so pressing it sends mute off and
    // dim off, which is full level; pressing it again mutes.
    m_monitor.setMute(!checked);
    m_monitor.setDim(false);
}

void MasterAudioMixer::onDimClicked(bool checked)
{
    // Pressing DIM from mute also lifts the mute; releasing it returns to full level, not to mute.
    m_monitor.setMute(false);
    m_monitor.setDim(checked);
}

void MasterAudioMixer::onMuteDimChanged()
{
    bool mute = false, dim = false, enabled = false;
    // All three values are read before any widget changes, so a failed read leaves the controls as
    // they were.
    if (!m_monitor.getMute(mute) || !m_monitor.getDim(dim) || !m_monitor.getMonitorEnabled(enabled))
        return;
    {
        const QSignalBlocker blocker(m_on);
        // ON lights only at full level: dim lights DIM instead, and mute without dim leaves both
        // dark.
        m_on->setChecked(!dim && !mute);
    }
    {
        const QSignalBlocker blocker(m_dim);
        m_dim->setChecked(dim);
    }
    // Dimming leaves the monitor fader usable; muting or a disabled monitor locks it.
    m_monitorFader->setEnabled(!mute && enabled);
}

void MasterAudioMixer::enableMonitorFader(bool enabled)
{
    bool mute = false;
    // The monitor being enabled is not enough, as the fader must stay locked while muted. An
    // unreadable mute state changes nothing.
    if (m_monitor.getMute(mute))
        m_monitorFader->setEnabled(!mute && enabled);
}

void MasterAudioMixer::onAFVClicked(bool checked) { m_mixer.setProgramOutFollowFadeToBlack(checked); }

void MasterAudioMixer::updateFadeToBlackIndicator()
{
    bool following = false;
    // A failed read counts as not following, so the button and the indicator go off together.
    if (!m_mixer.getProgramOutFollowFadeToBlack(following))
        following = false;
    {
        const QSignalBlocker blocker(m_afv);
        m_afv->setChecked(following);
    }
    m_indicator->update(following);
}

void MasterAudioMixer::flashFadeToBlackIndicator(bool on) { m_indicator->flash(on); }

// Resets the programme-out peaks alone; the reset for the whole mixer is the Control-click path in
// AudioMixer::resetPeak.
void MasterAudioMixer::resetThisPeak() { m_mixer.resetProgramOutLevelNotificationPeaks(); }

void MasterAudioMixer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The housing image is loaded at the first paint and kept for later ones.
    if (m_border.isNull())
        m_border = SwitcherPixmap(QStringLiteral(":/AudioMixer_Knob_Solo_Housing.png"));
    QPainter p(this);
    // Places the housing's lower edge 5 pixels above the strip's bottom: in a strip 500 high, an
    // image 60 high is drawn at y = 435.
    p.drawPixmap(0, height() - 5 - m_border.logicalHeight(), m_border);
}
