/*
 * Builds the headphone panel and carries levels both ways between its controls and the wrapper. A
 * move by the operator runs from sliderMoved through an on...Moved slot and levelForPosition() to
 * a signal of the panel, which is connected to a wrapper setter. A report runs from a wrapper
 * signal through a set...Gain slot and positionForLevel() to the control, without setting off the
 * sending signals. setInterface() decides which buttons and sliders are live, and setGainWidget()
 * has to be called before either main gain control becomes visible. The layout chosen there and
 * the current stack page together decide what paintEvent() draws around the child widgets.
 */
#include "VeltrixAudioHeadphoneOutput.h"

#include "AudioGainText.h"
#include "ColourPalette.h"
#include "SliderHandleGrab.h"
#include "VynSwitcherCodes.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// The style sheets, as fixed texts.
const QString kStyleSheetVertical = QStringLiteral(
    "VeltrixHeadphoneGainSlider\t\t\t\t\t\t\t\t{ border: 0px; margin: 0px 0px; spacing: 0px; }"
    "VeltrixHeadphoneGainSlider:handle:vertical\t\t\t\t{ image: url(:/AudioMixer_Veltrix_monitor_volume_knob_vertical.png); }"
    "VeltrixHeadphoneGainSlider:handle:vertical::disabled\t\t{ image: "
    "url(:/AudioMixer_Veltrix_monitor_volume_knob_vertical_disabled.png); }"
    "VeltrixHeadphoneGainSlider:groove:vertical\t\t\t\t{ image: url(:/AudioMixer_Veltrix_monitor_volume_slider_vertical.png); }");
const QString kStyleSheetHorizontal = QStringLiteral(
    "VeltrixHeadphoneGainSlider\t\t\t\t\t\t\t\t{ border: 0px; margin: 0px 0px; spacing: 0px; }"
    "VeltrixHeadphoneGainSlider:handle:horizontal\t\t\t{ image: "
    "url(:/AudioMixer_Veltrix_monitor_volume_knob_horizontal.png); }"
    "VeltrixHeadphoneGainSlider:handle:horizontal::disabled\t{ image: "
    "url(:/AudioMixer_Veltrix_monitor_volume_knob_horizontal_disabled.png); }"
    "VeltrixHeadphoneGainSlider:groove:horizontal\t\t\t{ image: "
    "url(:/AudioMixer_Veltrix_monitor_volume_slider_horizontal.png); }");
const QString kStyleSpeakerButton = QStringLiteral(
    "QPushButton\t\t\t\t\t\t\t\t\t\t\t{ border: none; image: url(:/AudioMixer_Veltrix_Speaker_button.png); }"
    "QPushButton:pressed\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Speaker_button_push.png); }"
    "QPushButton:checked\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Speaker_button_active.png); }"
    "QPushButton:disabled\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Speaker_button_disabled.png); }");
const QString kStyleHeadphoneButton = QStringLiteral(
    "QPushButton\t\t\t\t\t\t\t\t\t\t\t{ border: none; image: url(:/AudioMixer_Veltrix_Headphone_button.png); }"
    "QPushButton:pressed\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Headphone_button_push.png); }"
    "QPushButton:checked\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Headphone_button_active.png); }"
    "QPushButton:disabled\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Headphone_button_disabled.png); }");
const QString kStyleMicButton = QStringLiteral(
    "QPushButton\t\t\t\t\t\t\t\t\t\t\t{ border: none; image: url(:/AudioMixer_Veltrix_Mic_button_active.png); }"
    "QPushButton:disabled\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Mic_button_disabled.png); }");
const QString kStyleSpeakerIcon = QStringLiteral(
    "QPushButton\t\t\t\t\t\t\t\t\t\t\t{ border: none; image: url(:/AudioMixer_Veltrix_Speaker_icon.png); }"
    "QPushButton:disabled\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Speaker_icon_disabled.png); }");
const QString kStyleHeadphoneIcon = QStringLiteral(
    "QPushButton\t\t\t\t\t\t\t\t\t\t\t{ border: none; image: url(:/AudioMixer_Veltrix_Headphone_icon.png); }"
    "QPushButton:disabled\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Headphone_icon_disabled.png); }");
const QString kStyleMicIcon = QStringLiteral(
    "QPushButton\t\t\t\t\t\t\t\t\t\t\t{ border: none; image: url(:/AudioMixer_Veltrix_Mic_button_icon.png); }"
    "QPushButton:disabled\t\t\t\t\t\t\t\t\t{ image: url(:/AudioMixer_Veltrix_Mic_button_icon_disabled.png); }");
const QString kStyleSingleMuteButton = QStringLiteral(
    "QPushButton\t{ border: none; image: url(:/AudioMixer_Default_Btn_Normal.png); color: rgb(145, 146, 146); }"
    "QPushButton:pressed { image: url(:/AudioMixer_Default_Btn_Push.png); }"
    "QPushButton:checked { image: url(:/AudioMixer_Default_Btn_Active.png); color: rgb(235, 110, 0);}"
    "QPushButton:disabled { color: rgb(58, 58, 58);}");

// The three round buttons share this setup. With Qt::NoFocus a click leaves the keyboard focus
// where it was. A null parent is fine here, as adding the button to a layout later gives it its
// parent.
QPushButton* makeButton(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setFixedSize(VeltrixAudioHeadphoneOutput::kButtonSize);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// ---- Sliders --------------------------------------------------------------------------------------

VeltrixHeadphoneGainSlider::VeltrixHeadphoneGainSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
    SliderHandleGrab::install(this);
    // Connected in the constructor, so it comes before any connection an owner makes. Qt calls
    // slots in the order they were connected, so on release the final sliderMoved has already gone
    // out when the panel's onDialReleased() runs.
    connect(this, &QAbstractSlider::sliderReleased, this, &VeltrixHeadphoneGainSlider::onSliderRelease);
}

// Takes a slider position, not a level in dB; the caller converts first. A held slider ignores the
// call, so a report cannot pull the handle from under the operator. The blocker keeps valueChanged
// from going out for a change that came from the switcher.
void VeltrixHeadphoneGainSlider::setGain(int gain)
{
    if (isSliderDown())
        return;
    const QSignalBlocker blocker(this);
    setValue(gain);
}

void VeltrixHeadphoneGainSlider::onSliderRelease()
{
    if (SliderHandleGrab::movedSincePress(this)) // a click that moved nothing sends nothing
        emit sliderMoved(sliderPosition());
    update();
}

// Ignoring the event hands it to the parent widget, so turning the wheel over a slider scrolls
// whatever is around it and never changes a level.
void VeltrixHeadphoneGainSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

VeltrixHeadphoneGainSliderWithHighlight::VeltrixHeadphoneGainSliderWithHighlight(Qt::Orientation orientation,
                                                                                 int highlightOffset, QWidget* parent)
    : VeltrixHeadphoneGainSlider(orientation, parent), m_highlightOffset(highlightOffset)
{
}

// Scales the position to the width left after the offset, in integer arithmetic that rounds down.
// For the 69 px gain slider with an offset of 15 and a maximum of 400, position 200 gives 54 * 200
// / 400 = 27 px and position 400 gives 54 px. The test on maximum() prevents a division by zero.
// The length is measured from position 0, not from minimum().
int VeltrixHeadphoneGainSliderWithHighlight::highlightLength() const
{
    return maximum() > 0 ? (width() - m_highlightOffset) * sliderPosition() / maximum() : 0;
}

void VeltrixHeadphoneGainSliderWithHighlight::paintEvent(QPaintEvent* event)
{
    // The slider paints itself first, since the line has to lie on top of the groove image. In the
    // other order the style sheet's images would cover it.
    VeltrixHeadphoneGainSlider::paintEvent(event);
    const int length = highlightLength();
    if (length <= 0)
        return;
    QPainter p(this);
    p.setPen(isEnabled() ? ColourPalette::kGrassGreen : ColourPalette::kWinterSkyGrey);
    p.drawLine(0, height() / 2, length, height() / 2);
}

// ---- VeltrixAudioHeadphoneOutput ------------------------------------------------------------------

const QSize VeltrixAudioHeadphoneOutput::kButtonSize(23, 23);
const QSize VeltrixAudioHeadphoneOutput::kHorizontalSliderSize(69, 9);
const QSize VeltrixAudioHeadphoneOutput::kVerticalSliderSize(9, 49);

// Holds the measurements of both layouts, in the field order of GainDimensions. Some fields count
// in one layout only: spaceRightOfMin and maxLeft are read for Dial, maxRightMargin for Slider. As
// a static inside the function, the map is built on the first call.
const QMap<int, VeltrixAudioHeadphoneOutput::GainDimensions>& VeltrixAudioHeadphoneOutput::kGainDimensionsMap()
{
    static const QMap<int, GainDimensions> map{{Dial, {QSize(91, 160), 22, 18, 15, 60, 60, 14, 62}},
                                               {Slider, {QSize(91, 135), 20, 18, 10, 65, 64, 10, 28}}};
    return map;
}

VeltrixAudioHeadphoneOutput::VeltrixAudioHeadphoneOutput(QWidget* parent)
    : QWidget(parent), m_speakerButton(makeButton(nullptr)), m_microphoneButton(makeButton(nullptr)),
      m_headphoneButton(makeButton(nullptr)), m_muteButton(new QPushButton(tr("MUTE"))),
      m_gainKnob(new VeltrixAudioDial(VeltrixAudioDial::Small, VeltrixAudioDial::GrassGreen, nullptr, false)),
      m_gainSlider(new VeltrixHeadphoneGainSliderWithHighlight(Qt::Horizontal, 15)),
      m_speakerSlider(new VeltrixHeadphoneGainSlider(Qt::Vertical)),
      m_headphoneSlider(new VeltrixHeadphoneGainSlider(Qt::Vertical)),
      m_microphoneSlider(new VeltrixHeadphoneGainSlider(Qt::Vertical)), m_font(13, 1, false),
      m_title(new StyledLabelWithFont(SwitcherFont(11, 1, false))), m_spacer(new QWidget), m_wrapper(this),
      m_stack(new QStackedWidget)
{
    m_positionMin = int(std::trunc(m_conversion.yLow()));
    // Positions are quarter steps of the conversion, hence the factor 4: a yHigh() of 100 gives a
    // maximum of 400. levelForPosition() and positionForLevel() use the same factor, so all three
    // must change together.
    m_positionMax = int(std::trunc(4 * m_conversion.yHigh()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title->setText(tr("Headphones", "audio headphone fader title"));
    m_title->setAlignment(Qt::Alignment(0xA4));
    layout->addWidget(m_title, 0, Qt::AlignHCenter | Qt::AlignTop);

    m_gainKnob->setRange(m_positionMin, m_positionMax);
    m_gainKnob->setPositionSilently((m_positionMin + m_positionMax) / 2);
    layout->addWidget(m_gainKnob, 0, Qt::AlignHCenter);

    m_gainSlider->setRange(m_positionMin, m_positionMax);
    m_gainSlider->setStyleSheet(kStyleSheetHorizontal);
    m_gainSlider->setFixedSize(kHorizontalSliderSize);
    m_gainSlider->setValue((m_positionMin + m_positionMax) / 2);
    layout->addWidget(m_gainSlider, 0, Qt::AlignHCenter);

    layout->addWidget(m_spacer);

    auto* mutePage = new QWidget;
    auto* muteLayout = new QVBoxLayout(mutePage);
    muteLayout->setContentsMargins(0, 0, 0, 0);
    muteLayout->setSpacing(0);
    m_muteButton->setStyleSheet(kStyleSingleMuteButton);
    m_muteButton->setCheckable(true);
    m_muteButton->setFont(SwitcherFont(11, 1, false));
    m_muteButton->setFlat(true);
    m_muteButton->setFixedSize(75, 20);
    muteLayout->addWidget(m_muteButton, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The order of the addWidget() calls fixes the page numbers: 0 is the MUTE button, 1 the three
    // sliders. showButtons() and paintEvent() rely on these numbers.
    m_stack->addWidget(mutePage);

    auto* sliderPage = new QWidget;
    sliderPage->setFixedSize(91, 49);
    auto* sliderLayout = new QHBoxLayout(sliderPage);
    sliderLayout->setContentsMargins(14, 0, 14, 0);
    sliderLayout->setSpacing(18);
    // The list order is the order from left to right on screen, and it has to match the order in
    // which the buttons are added to the row below.
    for (VeltrixHeadphoneGainSlider* s : {m_speakerSlider, m_headphoneSlider, m_microphoneSlider}) {
        s->setRange(m_positionMin, m_positionMax);
        s->setStyleSheet(kStyleSheetVertical);
        s->setFixedSize(kVerticalSliderSize);
        s->setValue(0);
        sliderLayout->addWidget(s);
    }
    m_stack->addWidget(sliderPage);
    m_stack->setCurrentIndex(1);
    layout->addWidget(m_stack);
    layout->addSpacing(5);

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(7, 0, 7, 0);
    rowLayout->setSpacing(4);
    m_speakerButton->setStyleSheet(kStyleSpeakerIcon);
    m_headphoneButton->setStyleSheet(kStyleHeadphoneIcon);
    m_microphoneButton->setStyleSheet(kStyleMicIcon);
    rowLayout->addWidget(m_speakerButton);
    rowLayout->addWidget(m_headphoneButton);
    rowLayout->addWidget(m_microphoneButton);
    layout->addWidget(row);
    layout->addStretch();
    // Both main gain controls stay hidden until setGainWidget() shows one of them, although
    // m_gainWidget already reads Slider. The fixed size of the panel is also set only there.
    m_gainKnob->hide();
    m_gainSlider->hide();

    connect(m_gainKnob, &VeltrixAudioDial::sliderMoved, this, &VeltrixAudioHeadphoneOutput::onDialMoved);
    connect(m_gainSlider, &QAbstractSlider::sliderMoved, this, &VeltrixAudioHeadphoneOutput::onDialMoved);
    connect(m_gainKnob, &VeltrixAudioDial::sliderReleased, this, &VeltrixAudioHeadphoneOutput::onDialReleased);
    connect(m_gainSlider, &QAbstractSlider::sliderReleased, this, &VeltrixAudioHeadphoneOutput::onDialReleased);
    connect(m_speakerSlider, &QAbstractSlider::sliderMoved, this, &VeltrixAudioHeadphoneOutput::onSpeakerSliderMoved);
    connect(m_headphoneSlider, &QAbstractSlider::sliderMoved, this,
            &VeltrixAudioHeadphoneOutput::onHeadphoneSliderMoved);
    connect(m_microphoneSlider, &QAbstractSlider::sliderMoved, this,
            &VeltrixAudioHeadphoneOutput::onMicrophoneSliderMoved);
    connect(m_muteButton, &QAbstractButton::clicked, this, &VeltrixAudioHeadphoneOutput::onSpeakerButtonClicked);
    connect(m_speakerButton, &QAbstractButton::clicked, this, &VeltrixAudioHeadphoneOutput::onSpeakerButtonClicked);
    connect(m_headphoneButton, &QAbstractButton::clicked, this, &VeltrixAudioHeadphoneOutput::onHeadphoneButtonClicked);
    // One mute report drives two buttons in opposite senses: MUTE lights when the output is muted,
    // the speaker button when it is live. setChecked() does not emit clicked, so a report never
    // reaches the click slots and cannot toggle the mute again.
    connect(&m_wrapper, &APIVeltrixAudioHeadphoneOutputCallback::inputMasterOutMuteChanged, this, [this](bool muted) {
        m_muteButton->setChecked(muted);
        m_speakerButton->setChecked(!muted);
    });
    connect(&m_wrapper, &APIVeltrixAudioHeadphoneOutputCallback::inputTalkbackMuteChanged, this,
            [this](bool muted) { m_headphoneButton->setChecked(!muted); });
    connect(&m_wrapper, &APIVeltrixAudioHeadphoneOutputCallback::gainChanged, this,
            &VeltrixAudioHeadphoneOutput::setGain);
    connect(&m_wrapper, &APIVeltrixAudioHeadphoneOutputCallback::inputMasterOutGainChanged, this,
            &VeltrixAudioHeadphoneOutput::setSpeakerGain);
    connect(&m_wrapper, &APIVeltrixAudioHeadphoneOutputCallback::inputTalkbackGainChanged, this,
            &VeltrixAudioHeadphoneOutput::setHeadphoneGain);
    connect(&m_wrapper, &APIVeltrixAudioHeadphoneOutputCallback::inputSidetoneGainChanged, this,
            &VeltrixAudioHeadphoneOutput::setMicrophoneGain);
    // The panel emits these four signals only for the operator's moves; the slots that take
    // reports do not emit them. That separation keeps a reported gain from being sent back to the
    // switcher.
    connect(this, &VeltrixAudioHeadphoneOutput::gainChanged, &m_wrapper, &APIVeltrixAudioHeadphoneOutput::setGain);
    connect(this, &VeltrixAudioHeadphoneOutput::speakerGainChanged, &m_wrapper,
            &APIVeltrixAudioHeadphoneOutput::setInputMasterOutGain);
    connect(this, &VeltrixAudioHeadphoneOutput::headphoneGainChanged, &m_wrapper,
            &APIVeltrixAudioHeadphoneOutput::setInputTalkbackGain);
    connect(this, &VeltrixAudioHeadphoneOutput::microphoneGainChanged, &m_wrapper,
            &APIVeltrixAudioHeadphoneOutput::setInputSidetoneGain);
}

double VeltrixAudioHeadphoneOutput::roundGain(double gain) { return AudioGain::roundToFifth(gain); }

// Divides by 4.0 and not 4, so that quarter steps survive: position 201 becomes 50.25 on the
// conversion's scale, where integer division would give 50.
double VeltrixAudioHeadphoneOutput::levelForPosition(int position) const
{
    return roundGain(m_conversion.toX(position / 4.0));
}

// Runs the opposite way to levelForPosition(). Because that one rounds the level, going from
// position to level and back need not end on the same position. onDialReleased() avoids the round
// trip by showing the raw position, so the handle stays where it was let go.
int VeltrixAudioHeadphoneOutput::positionForLevel(double level) const
{
    return AudioGain::positionFor(4 * m_conversion.toY(level), m_positionMin, m_positionMax);
}

void VeltrixAudioHeadphoneOutput::setGainWidget(VeltrixAudioHeadphoneOutput::GainWidget gainWidget)
{
    // Any value other than Dial is treated as Slider, so the lookup always finds a key. value()
    // returns a copy, and binding it to a const reference keeps that copy alive to the end of the
    // function.
    const GainDimensions& d = kGainDimensionsMap().value(gainWidget == Dial ? Dial : Slider);
    setFixedSize(d.widgetSize);
    if (gainWidget == Dial) {
        m_gainSlider->hide();
        m_gainKnob->show();
    } else {
        m_gainKnob->hide();
        m_gainSlider->show();
    }
    // minTextRect(), maxTextRect() and paintEvent() read this member, so it must change together
    // with the visible control. The update() at the end redraws the texts and tick marks at their
    // new places.
    m_gainWidget = gainWidget == Dial ? Dial : Slider;
    m_title->setFixedHeight(d.titleHeight);
    m_spacer->setFixedHeight(d.spacerHeight);
    update();
}

// A null talkback or a failed GetId() counts as not production. The tests run from left to right,
// so id is compared only after the call has filled it in.
bool VeltrixAudioHeadphoneOutput::isProductionTalkback(IVynSwitcherTalkback* talkback)
{
    uint32_t id = 0;
    return talkback && talkback->GetId(&id) == S_OK && id == VynFourCC("prod");
}

// Switches the lower half as a whole: true shows the three buttons with the slider page, false
// hides the buttons and leaves only the MUTE page.
void VeltrixAudioHeadphoneOutput::showButtons(bool visible)
{
    m_speakerButton->setVisible(visible);
    m_headphoneButton->setVisible(visible);
    m_microphoneButton->setVisible(visible);
    m_stack->setCurrentIndex(visible ? 1 : 0);
}

// Can be called again at any time to bind another output, or with null to unbind. The wrapper is
// bound first because hasMute(), hasTalkback() and hasSidetone() are asked of it further down.
// With null the panel is disabled but still shows its sliders and buttons, and m_hasMute becomes
// false, which makes the click slots return early.
void VeltrixAudioHeadphoneOutput::setInterface(IVynSwitcherVeltrixAudioHeadphoneOutput* audioHeadphoneOutput,
                                               QVector<COMPtr<IVynSwitcherTalkback>> talkbacks)
{
    m_wrapper.setInterface(audioHeadphoneOutput);
    m_talkbacks = talkbacks;
    // The previous binding's talkback wrappers go, so none keeps an old switcher's talkback.
    qDeleteAll(m_talkbackWrappers);
    // The pointers are dangling after qDeleteAll(), so the list has to be emptied before new
    // wrappers are added. Deleting a wrapper also removes its connection to the headphone button.
    m_talkbackWrappers.clear();
    if (!audioHeadphoneOutput) {
        m_hasMute = false;
        setEnabled(false);
        showButtons(true);
        return;
    }
    setEnabled(true);
    m_hasMute = m_wrapper.hasMute();
    // Without a mute the buttons are plain icons: setChecked() has no effect on a button that is
    // not checkable, and the click slots return on m_hasMute. The style sheets below follow the
    // same split.
    m_speakerButton->setCheckable(m_hasMute);
    m_headphoneButton->setCheckable(m_hasMute);
    if (m_hasMute) {
        m_speakerButton->setStyleSheet(kStyleSpeakerButton);
        m_headphoneButton->setStyleSheet(kStyleHeadphoneButton);
        m_microphoneButton->setStyleSheet(kStyleMicButton);
    } else {
        m_speakerButton->setStyleSheet(kStyleSpeakerIcon);
        m_headphoneButton->setStyleSheet(kStyleHeadphoneIcon);
        m_microphoneButton->setStyleSheet(kStyleMicIcon);
    }
    const bool talkback = m_wrapper.hasTalkback();
    const bool sidetone = m_wrapper.hasSidetone();
    m_speakerSlider->setEnabled(true);
    m_speakerButton->setEnabled(true);
    m_headphoneSlider->setEnabled(talkback);
    m_headphoneButton->setEnabled(talkback);
    m_microphoneSlider->setEnabled(sidetone);
    m_microphoneButton->setEnabled(sidetone);
    // Comes after the buttons have been made checkable and enabled, so a mute reported from here
    // on can light them.
    m_wrapper.flush();

    for (const COMPtr<IVynSwitcherTalkback>& t : m_talkbacks) {
        if (!isProductionTalkback(t.get()))
            continue;
        // The microphone state of a production talkback drives the same headphone button as the
        // output's talkback mute, so the latest report of either one decides how it looks. The
        // panel is the wrapper's parent and also keeps it in m_talkbackWrappers, for deletion at
        // the next binding.
        auto* w = new APITalkbackCallback(t.get(), this);
        connect(w, &APITalkbackCallback::microphoneMutedChanged, this,
                [this](bool muted) { m_headphoneButton->setChecked(!muted); });
        m_talkbackWrappers.push_back(w);
    }
    // Only an output with a mute and with neither talkback nor sidetone gives false || false ||
    // false, and so gets the single MUTE button. An output without a mute gets the sliders and
    // icons even when it has no talkback or sidetone, since a MUTE button would do nothing there.
    showButtons(talkback || sidetone || !m_hasMute);
}

// Serves both the knob and the gain slider. It sends the level but does not move the other
// control, which catches up in onDialReleased().
void VeltrixAudioHeadphoneOutput::onDialMoved(int value) { emit gainChanged(levelForPosition(value)); }

void VeltrixAudioHeadphoneOutput::onDialReleased()
{
    // The control let go after a move sends its own position once: the gain slider has already
    // sent it on its release (onSliderRelease), the knob sends it here. Both then show it, as the
    // switcher's reports were not followed while the control was held. A click that moved
    // nothing sends nothing, and both show the gain the switcher last reported.
    const bool slider = sender() == m_gainSlider;
    // sender() is null when this slot is called directly and not through a signal; the knob is
    // then taken as the source.
    const bool moved = slider ? SliderHandleGrab::movedSincePress(m_gainSlider) : m_gainKnob->knob()->movedSincePress();
    if (!moved) {
        // Before the first report m_reportedGain is NaN and there is nothing to go back to, so the
        // controls stay where they are.
        if (!std::isnan(m_reportedGain))
            setGain(m_reportedGain);
        return;
    }
    const int position = slider ? m_gainSlider->sliderPosition() : m_gainKnob->knob()->sliderPosition();
    if (!slider)
        emit gainChanged(levelForPosition(position));
    showGainPosition(position);
}

void VeltrixAudioHeadphoneOutput::onSpeakerSliderMoved(int value) { emit speakerGainChanged(levelForPosition(value)); }
void VeltrixAudioHeadphoneOutput::onHeadphoneSliderMoved(int value)
{
    emit headphoneGainChanged(levelForPosition(value));
}
void VeltrixAudioHeadphoneOutput::onMicrophoneSliderMoved(int value)
{
    emit microphoneGainChanged(levelForPosition(value));
}

void VeltrixAudioHeadphoneOutput::setGain(double gain)
{
    // Stored before the test for a held control, so a gain reported during a press is not lost: if
    // the press ends without a move, onDialReleased() shows this value.
    m_reportedGain = gain;
    // A held gain slider is left alone as well as a held knob.
    if (m_gainKnob->knob()->isSliderDown() || m_gainSlider->isSliderDown())
        return;
    showGainPosition(positionForLevel(gain));
}

void VeltrixAudioHeadphoneOutput::showGainPosition(int position)
{
    // The knob and the gain slider always show the same level, whichever of them is on screen.
    if (position != m_gainKnob->knob()->sliderPosition())
        m_gainKnob->setPositionSilently(position);
    // setValue() would emit valueChanged, so the slider's signals are blocked around it. The knob
    // has its own silent setter for the same purpose.
    if (position != m_gainSlider->sliderPosition()) {
        const QSignalBlocker blocker(m_gainSlider);
        m_gainSlider->setValue(position);
    }
}

// Shared by the three small sliders. The report is converted to a position first, so a gain that
// differs by less than one step causes no change, and a held slider is left alone.
void VeltrixAudioHeadphoneOutput::setSliderLevel(VeltrixHeadphoneGainSlider* slider, double level)
{
    const int position = positionForLevel(level);
    if (position == slider->sliderPosition() || slider->isSliderDown())
        return;
    slider->setGain(position);
}

void VeltrixAudioHeadphoneOutput::setSpeakerGain(double gain) { setSliderLevel(m_speakerSlider, gain); }
void VeltrixAudioHeadphoneOutput::setHeadphoneGain(double gain) { setSliderLevel(m_headphoneSlider, gain); }
void VeltrixAudioHeadphoneOutput::setMicrophoneGain(double gain) { setSliderLevel(m_microphoneSlider, gain); }

void VeltrixAudioHeadphoneOutput::onSpeakerButtonClicked()
{
    if (!m_wrapper.isBound() || !m_hasMute)
        return;
    // Toggles the mute held by the wrapper, not the button's check mark, which Qt has already
    // flipped by the time clicked arrives on a checkable button. It also lets one slot serve both
    // MUTE and the speaker button, whose check marks have opposite meanings.
    m_wrapper.setInputMasterOutMute(!m_wrapper.getInputMasterOutMute());
}

void VeltrixAudioHeadphoneOutput::onHeadphoneButtonClicked()
{
    if (!m_wrapper.isBound() || !m_hasMute)
        return;
    IVynSwitcherVeltrixAudioHeadphoneOutput* output = m_wrapper.getInterface();
    // Holds an extra reference for the length of the slot, so the output outlives the calls below
    // even if one of them makes the wrapper let go of it. Every path from here on must reach the
    // matching Release().
    output->AddRef();
    // Read once before anything is set, so the output and the microphones all get the same new
    // state. Reading it again after the setter could return the new value, and the microphones
    // would be set the opposite way.
    const bool old = m_wrapper.getInputTalkbackMute();
    m_wrapper.setInputTalkbackMute(!old);
    for (const COMPtr<IVynSwitcherTalkback>& t : m_talkbacks) {
        bool canMute = false;
        // The order of the tests matters: isProductionTalkback() rejects null pointers before t is
        // used, and canMute counts only when the query returned S_OK. A model that cannot mute the
        // microphone still has the talkback mute of the output changed.
        if (isProductionTalkback(t.get()) && t->CanMuteMicrophone(&canMute) == S_OK && canMute)
            t->SetMicrophoneMuted(!old);
    }
    output->Release();
}

QRect VeltrixAudioHeadphoneOutput::minTextRect() const
{
    const GainDimensions& d = kGainDimensionsMap().value(m_gainWidget);
    const QFontMetrics fm(m_font);
    const QString min = tr("MIN", "audio headphone gain dial");
    const int w = fm.tightBoundingRect(min).width();
    int left = d.minLeft;
    if (m_gainWidget == Dial) {
        // Moves MIN to the left when a translation is too wide for the knob layout. The room is 91
        // - 15 - 60 = 16 px, so a text of 20 px starts at 15 - 4 = 11. From 31 px on the result
        // would be 0 or less, and the text keeps its normal start at 15.
        const int space = d.widgetSize.width() - d.minLeft - d.spaceRightOfMin;
        const int moved = d.minLeft - std::max(0, w - space);
        if (moved > 0)
            left = moved;
    }
    return QRect(left, d.minMaxTop, w, fm.height());
}

QRect VeltrixAudioHeadphoneOutput::maxTextRect() const
{
    const GainDimensions& d = kGainDimensionsMap().value(m_gainWidget);
    const QFontMetrics fm(m_font);
    const int w = fm.tightBoundingRect(tr("MAX", "audio headphone gain dial")).width();
    // With the knob MAX starts at a fixed place. With the slider it is aligned to the right: a
    // text of 24 px starts at 91 - 24 - 10 = 57, so a longer translation grows to the left.
    const int left = m_gainWidget == Dial ? d.maxLeft : d.widgetSize.width() - w - d.maxRightMargin;
    return QRect(left, d.minMaxTop, w, fm.height());
}

void VeltrixAudioHeadphoneOutput::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor text = ColourPalette::kWhite;
    text.setAlphaF(0.5);
    p.setPen(text);
    p.setFont(m_font);
    p.drawText(minTextRect(), Qt::AlignHCenter, tr("MIN", "audio headphone gain dial"));
    p.drawText(maxTextRect(), Qt::AlignHCenter, tr("MAX", "audio headphone gain dial"));
    if (m_stack->currentIndex() == 1) {
        p.setPen(ColourPalette::kWinterSkyGrey);
        // The tick marks stand in the two gaps between the small sliders, at their top, middle and
        // bottom. In the compact layout the sliders begin below title, gain slider and spacer, 20
        // + 9 + 18 = 47, which gives marks at 47, 71 and 96. These numbers are fixed here, so a
        // change to the layout heights must be repeated in them.
        const int y0 = m_gainWidget == Dial ? 83 : 47;
        for (int y : {y0, y0 + 24, y0 + 49}) {
            p.drawLine(29, y, 34, y);
            p.drawLine(57, y, 62, y);
        }
    }
}
