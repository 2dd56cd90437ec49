/*
 * Links the controls of a display clock with the switcher's clock in both directions. Operator
 * changes go straight to m_clock, while reports arrive through m_clockWrapper and end in the
 * set... slots, which update the controls. Buttons and timers follow the reported state, not the
 * click itself. While the clock runs, m_secondTimer counts the displayed time locally and
 * m_resyncTimer asks for the true time every 500 ms. Each answer corrects the digits and, where
 * the video mode is known, the moment of the next tick.
 */
#include "SidebarWidgetDisplayClock.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarTimecodeWidgets.h"
#include "StyledWidgets.h"
#include "VideoModes.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr uint32_t kCountUp = VynFourCC("dtyU");
constexpr uint32_t kCountdown = VynFourCC("dtyD");
constexpr uint32_t kTimeOfDay = VynFourCC("dtyT");
constexpr uint32_t kReset = VynFourCC("dsRE");
constexpr uint32_t kStopped = VynFourCC("dsST");
constexpr uint32_t kRunning = VynFourCC("dsRU");

struct ModeEntry {
    uint32_t code;
    const char* text;
};

// The order here is the order in the combo box. The code travels as item data, so entries are
// found by code and not by index.
const QList<ModeEntry>& displayClockModeMap()
{
    static const QList<ModeEntry> kDisplayClockModeMap = {
        {kCountUp, "Count Up"}, {kCountdown, "Countdown"}, {kTimeOfDay, "Time of Day"}};
    return kDisplayClockModeMap;
}

const QString& backgroundColour()
{
    static const QString kBackgroundColour = QStringLiteral("rgb(23, 23, 23)");
    return kBackgroundColour;
}

QString trClock(const char* text) { return QCoreApplication::translate("SidebarWidgetDisplayClock", text, "display clock"); }

QGridLayout* sectionGrid(int verticalSpacing, int horizontalSpacing)
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 13, 15, 12);
    grid->setVerticalSpacing(verticalSpacing);
    grid->setHorizontalSpacing(horizontalSpacing);
    return grid;
}

} // namespace

SidebarWidgetDisplayClock::SidebarWidgetDisplayClock(IVynSwitcher* switcher, IVynSwitcherDisplayClock* clock,
                                                     QWidget* parent, SidebarTimeSource* timeSource)
    : SidebarWidgetBase(parent), m_clock(clock), m_switcher(new APISwitcher(this))
{
    // This widget calls the clock directly as well as through the wrapper, so it holds its own
    // reference, released in the destructor.
    if (m_clock)
        m_clock->AddRef();
    SidebarTimeSource* source = timeSource ? timeSource : SidebarTimeSource::instance();
    m_secondTimer = source->createTimer(this);
    m_resyncTimer = source->createTimer(this);
    m_switcher->setInterface(switcher);
    m_clockWrapper.setInterface(clock);

    setFixedWidth(304);
    setAttribute(Qt::WA_NoSystemBackground);
    m_border = new SidebarWidgetBorder(this, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The running time.
    auto* timeRow = new QHBoxLayout;
    timeRow->setContentsMargins(12, 13, 15, 0);
    timeRow->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setFixedHeight(49);
    panel->setStyleSheet(
        QStringLiteral("QWidget {border-radius: 4px; border: 1px solid rgb(40, 40, 40); background-color: %1 ; }")
            .arg(backgroundColour()));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addStretch();
    m_time = new SidebarWidgetDuration(QSize(151, 38), SwitcherFont(1, 1, false), panel);
    // The display wraps after a full day, so a clock counting up goes from 23:59:59 to 00:00:00.
    m_time->setLoopAt(24, 0, 0);
    panelLayout->addWidget(m_time, 0, Qt::AlignHCenter);
    panelLayout->addStretch();
    timeRow->addWidget(panel);
    layout->addLayout(timeRow);

    // Overlay, mode, start time and auto-hide.
    QGridLayout* grid = sectionGrid(10, 0);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 1);
    bool configurable = false;
    // With no switcher or a failed query the label falls back to the Aux wording.
    if (!switcher || switcher->GetAreOutputsConfigurable(&configurable) != S_OK)
        configurable = false;
    const QString overlayText =
        configurable ? QCoreApplication::translate("SidebarWidgetDisplayClock", "Display on Output %L1", "display clock")
                     : QCoreApplication::translate("SidebarWidgetDisplayClock", "Display on Aux %L1", "display clock");
    m_overlay = new StyledCheckBox(overlayText.arg(1), false, this);
    m_overlay->setFixedHeight(25);
    grid->addWidget(m_overlay, 0, 1);
    auto* displayLabel = new SidebarWidgetLabel(LabelText, this);
    displayLabel->setText(trClock("Display:"));
    displayLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(displayLabel, 1, 0);
    m_mode = new SidebarWidgetComboBox(this);
    for (const ModeEntry& e : displayClockModeMap())
        m_mode->addItem(QCoreApplication::translate("Display Clock Mode", e.text), QVariant::fromValue(e.code));
    grid->addWidget(m_mode, 1, 1);
    auto* startLabel = new SidebarWidgetLabel(LabelText, this);
    startLabel->setText(trClock("Start From:"));
    startLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(startLabel, 2, 0);
    m_start = new SidebarWidgetTimecodeEdit(this, false);
    // Leaving the field sends the start time, the same as pressing Return.
    m_start->setOnLostFocus(true);
    grid->addWidget(m_start, 2, 1, Qt::AlignLeft);
    m_autoHide = new StyledCheckBox(trClock("Hide When Elapsed"), false, this);
    m_autoHide->setFixedHeight(25);
    grid->addWidget(m_autoHide, 3, 1);
    layout->addLayout(grid);

    // Settings.
    layout->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));
    layout->addStretch(0);
    QGridLayout* settings = sectionGrid(10, 0);
    auto* settingsTitle = new SidebarWidgetLabel(LabelSubSectionTitle, this);
    settingsTitle->setText(trClock("Settings"));
    settings->addWidget(settingsTitle, 0, 1);
    m_position = new SidebarFragmentLabelXYSpinBox(trClock("Position:"), this);
    // The first pair of limits is for x and the second for y.
    m_position->setRange(-16, 16, -9, 9);
    m_position->setIncrement(0.01, 0.01);
    m_position->setDecimals(2, 2);
    settings->addWidget(m_position, 1, 1);
    m_size = new SidebarFragmentLabelSliderSpinBox(trClock("Size:"), this);
    m_opacity = new SidebarFragmentLabelSliderSpinBox(trClock("Opacity:"), this);
    for (SidebarFragmentLabelSliderSpinBox* f : {m_size, m_opacity}) {
        f->setSuffix(QStringLiteral("%"));
        f->setDecimals(0);
        f->setSingleStep(1);
        f->setScale(100);
    }
    // Both fields hold fractions of 1; the slots convert them to the whole percentages that the
    // clock takes and reports.
    m_size->setRange(0, 1);
    m_opacity->setRange(0.25, 1);
    settings->addWidget(m_size, 2, 1);
    settings->addWidget(m_opacity, 3, 1);
    layout->addLayout(settings);

    // Start, stop, reset.
    layout->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));
    layout->addStretch(0);
    QGridLayout* buttons = sectionGrid(11, 10);
    m_startButton = new StyledPushButton(trClock("START"), this);
    m_stopButton = new StyledPushButton(trClock("STOP"), this);
    m_resetButton = new StyledPushButton(trClock("RESET"), this);
    for (StyledPushButton* b : {m_startButton, m_stopButton, m_resetButton})
        b->setMinimumSize(80, 30);
    buttons->addWidget(m_startButton, 0, 0, Qt::AlignLeft);
    buttons->addWidget(m_stopButton, 0, 1, Qt::AlignCenter);
    buttons->addWidget(m_resetButton, 0, 2, Qt::AlignRight);
    layout->addLayout(buttons);

    // The connections must exist before the flush below, so that what the wrapper emits there
    // reaches the controls.
    connectSignals();
    m_clockWrapper.flush();
}

SidebarWidgetDisplayClock::~SidebarWidgetDisplayClock()
{
    // A child deleted by hand leaves its parent's list, so the QObject destructor does not delete
    // it again.
    delete m_switcher;
    m_switcher = nullptr;
    // The wrapper lets go of the clock before this widget gives up its own reference.
    m_clockWrapper.setInterface(nullptr);
    if (m_clock)
        m_clock->Release();
}

void SidebarWidgetDisplayClock::connectSignals()
{
    using W = APIDisplayClockCallback;
    using P = SidebarWidgetDisplayClock;
    // After a commit the palette itself takes the keyboard focus, which ends editing in the field.
    connect(m_start, &SidebarWidgetTimecodeEdit::set, this, [this] {
        startFromChanged();
        setFocus();
    });
    // From here on the connections mostly come in pairs: the control's change going out, then the
    // switcher's report coming in.
    connect(&m_clockWrapper, &W::displayClockStartFromChanged, this, &P::setStartFrom);
    connect(m_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &P::displayClockModeChanged);
    connect(&m_clockWrapper, &W::displayClockModeChanged, this, &P::setDisplayClockMode);
    connect(m_overlay, &QCheckBox::toggled, this, &P::overlayEnabledChanged);
    connect(&m_clockWrapper, &W::displayClockEnabledChanged, this, &P::setOverlayEnabled);
    connect(m_autoHide, &QCheckBox::toggled, this, &P::autoHideChanged);
    connect(&m_clockWrapper, &W::displayClockAutoHideChanged, this, &P::setAutoHide);
    connect(m_size, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &P::sizeChanged);
    connect(&m_clockWrapper, &W::displayClockSizeChanged, this, &P::setSize);
    connect(m_opacity, &SidebarFragmentLabelSliderSpinBox::valueChanged, this, &P::opacityChanged);
    connect(&m_clockWrapper, &W::displayClockOpacityChanged, this, &P::setOpacity);
    connect(m_position, &SidebarFragmentLabelXYSpinBox::valueChanged, this, &P::positionChanged);
    connect(&m_clockWrapper, &W::displayClockPositionXChanged, this, &P::setPositionX);
    connect(&m_clockWrapper, &W::displayClockPositionYChanged, this, &P::setPositionY);
    connect(m_startButton, &QPushButton::clicked, this, &P::start);
    connect(m_stopButton, &QPushButton::clicked, this, &P::stop);
    connect(m_resetButton, &QPushButton::clicked, this, &P::reset);
    connect(&m_clockWrapper, &W::displayClockStateChanged, this, &P::setState);
    connect(&m_clockWrapper, &W::displayClockTimeChanged, this, &P::setCurrentTime);
    connect(m_secondTimer, &SidebarTimer::timeout, this, &P::onClockTimeout);
    connect(m_resyncTimer, &SidebarTimer::timeout, this, &P::onResyncTimeout);
}

// ---- operator side ------------------------------------------------------------------------------

void SidebarWidgetDisplayClock::displayClockModeChanged(int)
{
    // The code is read from the item data, so the index argument is not needed. Hiding when
    // elapsed applies to a countdown alone, and its check box follows at once; the counting
    // direction waits for the report in setDisplayClockMode.
    const uint32_t mode = m_mode->currentData().toUInt();
    m_autoHide->setEnabled(mode == kCountdown);
    if (m_clock)
        m_clock->SetClockMode(mode);
}

void SidebarWidgetDisplayClock::overlayEnabledChanged(bool enabled)
{
    if (m_clock)
        m_clock->SetEnabled(enabled);
}

void SidebarWidgetDisplayClock::autoHideChanged(bool autoHide)
{
    if (m_clock)
        m_clock->SetAutoHide(autoHide);
}

void SidebarWidgetDisplayClock::startFromChanged()
{
    unsigned char h = 0, m = 0, s = 0, f = 0;
    // An invalid time is not sent. It stays in the field, where the repaint can mark it in red.
    if (!m_start->get(h, m, s, f)) {
        m_start->update();
        return;
    }
    if (m_clock)
        m_clock->SetStartFrom(h, m, s, 0);
}

void SidebarWidgetDisplayClock::sizeChanged(double size)
{
    // Rounding matters because 0.29 * 100 is slightly below 29 in floating point, and a plain cast
    // would send 28. The limits come first, so the value fits the 16-bit type.
    if (m_clock)
        m_clock->SetSize(uint16_t(std::lround(std::min(100.0, std::max(0.0, size * 100.0)))));
}

void SidebarWidgetDisplayClock::opacityChanged(double opacity)
{
    if (m_clock)
        m_clock->SetOpacity(uint16_t(std::lround(std::min(100.0, std::max(0.0, opacity * 100.0)))));
}

void SidebarWidgetDisplayClock::positionChanged(double x, double y)
{
    if (!m_clock)
        return;
    // Both axes are sent even if just one has changed.
    m_clock->SetPositionX(x);
    m_clock->SetPositionY(y);
}

void SidebarWidgetDisplayClock::start()
{
    // The buttons are not changed here; that happens in setState once the switcher reports the new
    // state.
    if (m_clock)
        m_clock->Start();
}

void SidebarWidgetDisplayClock::stop()
{
    if (m_clock)
        m_clock->Stop();
}

void SidebarWidgetDisplayClock::reset()
{
    if (m_clock)
        m_clock->Reset();
}

// ---- switcher side ------------------------------------------------------------------------------

void SidebarWidgetDisplayClock::setDisplayClockMode(VynSwitcherDisplayClockMode mode)
{
    // The lookup uses the same uint32_t type the items were stored with. A mode that is not in the
    // list leaves the controls, the direction and m_modeCode unchanged.
    const int index = m_mode->findData(QVariant::fromValue(uint32_t(mode)));
    if (index < 0)
        return;
    // Without the block, selecting the entry would run displayClockModeChanged and send the
    // reported mode back to the clock. The earlier block state is restored, not simply cleared.
    const bool blocked = m_mode->blockSignals(true);
    m_mode->setCurrentIndex(index);
    m_mode->blockSignals(blocked);
    // Enabled first as the common case; time of day, which has no start time, disables it again
    // below.
    m_start->setEnabled(true);
    m_modeCode = mode;
    if (mode == kCountdown) {
        m_autoHide->setEnabled(true);
        // The sign is used twice: as the step in onClockTimeout and to choose the wait in rephase.
        m_direction = -1;
    } else {
        m_autoHide->setEnabled(false);
        m_direction = 1;
        if (mode == kTimeOfDay)
            m_start->setEnabled(false);
    }
}

void SidebarWidgetDisplayClock::setOverlayEnabled(bool enabled)
{
    // Blocked for the same reason as the mode: a report must not go out again as an operator
    // change.
    const bool blocked = m_overlay->blockSignals(true);
    m_overlay->setChecked(enabled);
    m_overlay->blockSignals(blocked);
}

void SidebarWidgetDisplayClock::setAutoHide(bool autoHide)
{
    const bool blocked = m_autoHide->blockSignals(true);
    m_autoHide->setChecked(autoHide);
    m_autoHide->blockSignals(blocked);
}

// The reported percentage becomes a fraction, so 75 sets 0.75.
void SidebarWidgetDisplayClock::setSize(uint16_t size) { m_size->setValue(size / 100.0); }

void SidebarWidgetDisplayClock::setOpacity(uint16_t opacity) { m_opacity->setValue(opacity / 100.0); }

void SidebarWidgetDisplayClock::setPositionX(double positionX)
{
    // Reports come one axis at a time but the control takes both, so the other axis is read from
    // the clock. If that read fails, the shown position stays as it was.
    double y = 0;
    if (m_clock && m_clock->GetPositionY(&y) == S_OK)
        m_position->setValue(positionX, y);
}

void SidebarWidgetDisplayClock::setPositionY(double positionY)
{
    double x = 0;
    if (m_clock && m_clock->GetPositionX(&x) == S_OK)
        m_position->setValue(x, positionY);
}

void SidebarWidgetDisplayClock::setStartFrom(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
{
    m_start->setFrom(hours, minutes, seconds);
    // In the reset state the big display shows the time the clock will start from. In other states
    // it shows the clock's own time and is left alone.
    if (m_state == kReset)
        m_time->set(hours, minutes, seconds, frames);
}

void SidebarWidgetDisplayClock::setState(VynSwitcherDisplayClockState state)
{
    m_state = state;
    if (state == kReset || state == kStopped)
        onStoppedOrReset();
    else if (state == kRunning)
        onStarted();
    // Asked for after the handlers above, so that on a start the second timer is already active
    // and the answer in setCurrentTime can adjust it.
    if (m_clock)
        m_clock->RequestTime();
}

void SidebarWidgetDisplayClock::setCurrentTime(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
{
    m_time->set(hours, minutes, seconds, frames);
    unsigned mode = 0;
    // An inactive timer means the clock is not counting here, so a late answer after a stop
    // updates the digits without restarting the count.
    if (m_secondTimer->isActive() && m_switcher->getVideoMode(mode))
        rephase(frames);
}

// Restarts the second timer so that its next tick falls on the next change of the displayed
// second.
void SidebarWidgetDisplayClock::rephase(int frames)
{
    unsigned mode = 0;
    if (!m_switcher->getVideoMode(mode))
        return;
    const VideoModeRow* row = VideoMode(mode);
    // For interlaced modes the table's rate is doubled, for example from 25 to 50.
    const int rate = int(row->frameRate << (row->interlaced ? 1 : 0));
    if (rate <= 0)
        return;
    // The remainder keeps a frame number at or above the rate from producing a wait longer than a
    // second or a negative one.
    const int frame = frames % rate;
    const int perFrame = 1000 / rate;
    // Counting up waits for the frames still missing, counting down for those still left. At 25
    // fps and frame 10 that is 40 * 15 = 600 ms up or 40 * 10 = 400 ms down. Frame 0 while
    // counting down makes the next tick immediate.
    m_secondTimer->start(m_direction > 0 ? perFrame * (rate - frame) : perFrame * frame);
}

void SidebarWidgetDisplayClock::onClockTimeout()
{
    m_time->increment(m_direction);
    // The interval that just ended may have been a part of a second set by rephase, so the timer
    // is put back to full seconds.
    m_secondTimer->start(1000);
}

void SidebarWidgetDisplayClock::onResyncTimeout()
{
    // The answer comes back through setCurrentTime, which replaces the locally counted time.
    if (m_clock)
        m_clock->RequestTime();
}

void SidebarWidgetDisplayClock::onStarted()
{
    uint8_t h = 0, m = 0, s = 0, f = 0;
    // The frame part of the start time gives the first phase. It is set back to 0 if there is no
    // clock or the read fails.
    if (!m_clock || m_clock->GetStartFrom(&h, &m, &s, &f) != S_OK)
        f = 0;
    // Starts the second timer, provided the video mode is known; otherwise the display moves with
    // the resync answers alone.
    rephase(f);
    m_startButton->setEnabled(false);
    // With START disabled above, a running time of day clock leaves the operator none of the three
    // buttons.
    if (m_modeCode == kTimeOfDay) {
        m_stopButton->setEnabled(false);
        m_resetButton->setEnabled(false);
    }
    // The start time is locked while the clock runs; onStoppedOrReset opens it again.
    m_start->setEnabled(false);
    m_resyncTimer->start(500);
}

void SidebarWidgetDisplayClock::onStoppedOrReset()
{
    m_startButton->setEnabled(true);
    m_stopButton->setEnabled(true);
    m_resetButton->setEnabled(true);
    uint32_t mode = 0;
    // The mode is read from the clock itself, so the result does not depend on a mode report
    // having arrived earlier. If the read fails, the field keeps its present state.
    if (m_clock && m_clock->GetClockMode(&mode) == S_OK && mode != kTimeOfDay)
        m_start->setEnabled(true);
    // Stopping this timer also tells setCurrentTime not to start the count again.
    m_secondTimer->stop();
    m_resyncTimer->stop();
}
