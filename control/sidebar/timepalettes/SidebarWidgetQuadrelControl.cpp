/*
 * Builds the sidebar panel that operates a clip player and recorder: a status display, transport
 * buttons, jog and shuttle controls and a fold-out clip list. Operator input leaves as signals,
 * while the checked, enabled and text states come back through the setters on the model side, so
 * the transport buttons show what the player reports and not what was clicked. The player state
 * and the presence of clips are shared by the setters and together decide which controls are
 * enabled. The clip name takes a path of its own: its text is chosen first and reaches the label
 * at once, or after a short hold that follows a connection.
 */
#include "SidebarWidgetQuadrelControl.h"

#include "ColourPalette.h"
#include "DirectionalWidget.h"
#include "LineWidgets.h"
#include "SidebarClipList.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "VynSwitcherCodes.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// A resource name from a pattern whose arguments name the state.
QString patternName(const char* pattern) { return QStringLiteral(":/") + QLatin1String(pattern); }

// These codes are compared directly with the connection, disk and player states that the switcher
// reports. kNoState is the player state held until the first report arrives, and it leaves the
// record, transport and loop buttons disabled.
constexpr uint32_t kConnected = VynFourCC("escd");
constexpr uint32_t kDiskReady = VynFourCC("esrd");
constexpr uint32_t kPlaying = VynFourCC("epsp");
constexpr uint32_t kIdle = VynFourCC("epsi");
constexpr uint32_t kRecording = VynFourCC("epsr");
constexpr uint32_t kOther = VynFourCC("epsf");
constexpr uint32_t kNoState = VynFourCC("epsu");

// The ticks mark the slider positions where kShuttleSpeeds reaches 100, which is normal speed, in
// either direction.
const QList<int> kShuttleTicks = {-26, 26};
// Maps a slider distance from the centre to a speed in percent. Rows must stay in descending order
// of position, because onShuttleMoved() takes the first row whose position is not beyond the
// handle. A distance of 30 skips 50, 45, 39 and 33 and stops at 26, giving 100; below 5 no row
// matches and the speed is 0.
const struct {
    int position;
    int speed;
} kShuttleSpeeds[] = {{50, 1600}, {45, 800}, {39, 400}, {33, 200}, {26, 100}, {19, 75}, {12, 50}, {5, 25}};

const QFont& headerFont()
{
    // Built on the first call and then reused, so no font is created during static initialisation,
    // before the application object exists.
    static const QFont kHeaderFont = SwitcherFont(13, 1, false);
    return kHeaderFont;
}

const QString& zeroTimecode()
{
    static const QString kZeroTimecode = Timecode().asTimeString(true);
    return kZeroTimecode;
}

QString trControl(const char* text, const char* disambiguation)
{
    // The context must be the one used in the translation files. If no translation matches the
    // context, text and disambiguation, Qt returns the source text unchanged.
    return QCoreApplication::translate("SidebarWidgetQuadrelControl", text, disambiguation);
}

SidebarWidgetLabel* createQuadrelLabel(QWidget* parent, const QString& text, int height)
{
    auto* label = new SidebarWidgetLabel(LabelText, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(height);
    label->setText(text);
    return label;
}

SidebarWidgetPixmapButton* createVtrButton(const QString& name, QWidget* parent, bool hasActiveDisabled)
{
    // The first argument is the button and the second its state, so "record" with "Push" gives
    // :/Sidebar_MediaPlayers_MP_recordPush.png.
    const QString pattern = patternName("Sidebar_MediaPlayers_MP_%1%2.png");
    auto pic = [&](const char* state) { return SwitcherPixmap(pattern.arg(name, QLatin1String(state))); };
    auto* button = new SidebarWidgetPixmapButton(parent, true);
    button->setNormalPixmap(pic("Default"), pic("Push"));
    button->setCheckedPixmap(pic("Active"), pic("Push"));
    button->setHoverPixmap(pic("Hover"));
    // Buttons without a picture of their own for checked and disabled reuse the plain disabled
    // one.
    button->setDisabledPixmap(pic("Disabled"), hasActiveDisabled ? pic("ActiveDisabled") : pic("Disabled"));
    // The click handlers read isChecked() as the state the player last reported. If a click
    // flipped it first, a press on record would look like a request to stop.
    button->setUserCheckable(false);
    return button;
}

void setPicture(QLabel* label, const QString& name)
{
    label->setPixmap(SwitcherPixmap(name));
    // A pixmap does not reveal which resource it came from, so the name is kept as a property for
    // pictureName() to read back.
    label->setProperty("picture", name);
}

SidebarWidgetPixmapButton* createToggle(QWidget* parent, const QString& kind)
{
    const QString base = patternName("Sidebar_MediaPlayers_toggle_%1%2.png");
    auto* toggle = new SidebarWidgetPixmapButton(parent, false);
    toggle->setCheckable(true);
    // Unlike the transport buttons, a toggle changes its own state when clicked, since it only
    // selects what the panel shows.
    toggle->setUserCheckable(true);
    toggle->setNormalPixmap(SwitcherPixmap(base.arg(kind, QString())), SwitcherPixmap(base.arg(kind, "_push")));
    toggle->setCheckedPixmap(SwitcherPixmap(base.arg(kind, "_active")), SwitcherPixmap());
    toggle->setDisabledPixmap(SwitcherPixmap(base.arg(kind, "_disabled")), SwitcherPixmap());
    return toggle;
}

} // namespace

// The model is stored as given and may be null; setClipNameText() checks for that before asking it
// anything. Without a time source the shared instance supplies the timers.
SidebarWidgetQuadrelControl::SidebarWidgetQuadrelControl(SidebarModelQuadrel* model, QWidget* parent,
                                                         SidebarTimeSource* timeSource)
    : QWidget(parent), m_model(model), m_playerState(kNoState)
{
    SidebarModelQuadrel::registerMetaTypes();
    SidebarTimeSource* source = timeSource ? timeSource : SidebarTimeSource::instance();
    m_clipNameTimer = source->createTimer(this);
    m_clipNameTimer->setSingleShot(true);
    m_jogTimer = source->createTimer(this);
    m_jogTimer->setSingleShot(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Keeps the widget at the layout's size hint, so the panel grows and shrinks by itself when
    // the clip list is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addSpacing(9);

    // Status: playback page and record page.
    m_statusStack = new QStackedWidget(this);
    auto* playPage = new QWidget(m_statusStack);
    auto* playGrid = new QGridLayout(playPage);
    playGrid->setContentsMargins(0, 0, 0, 7);
    playGrid->setSpacing(0);
    playGrid->setRowMinimumHeight(1, 15);
    // The three value columns share the width equally, and columns 1 and 3 between them stay as
    // narrow as their separator lines.
    for (int c : {0, 2, 4})
        playGrid->setColumnStretch(c, 1);
    m_clipName = new SidebarWidgetLabel(LabelText, playPage);
    m_clipName->setFont(SwitcherFont(7, 2, false));
    m_clipName->setAlignment(Qt::AlignCenter);
    m_clipName->setText(QString());
    QPalette namePalette = m_clipName->palette();
    // The colour for all groups has to be set first, as it would otherwise overwrite the separate
    // one for the disabled group.
    namePalette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kBonesGrey);
    namePalette.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kRaincloudGrey);
    m_clipName->setPalette(namePalette);
    playGrid->addWidget(m_clipName, 0, 0, 1, 5);
    const char* playbackContext = "sidebar - quadrel's playback status panel";
    const char* headings[3] = {"CLIP LENGTH", "TIME ELAPSED", "TIME REMAINING"};
    // Addresses of the member pointers, so that the loop can create each label and store it in its
    // member. Index i lands in grid column 2 * i, that is 0, 2 or 4.
    SidebarWidgetLabel** values[3] = {&m_clipLength, &m_elapsed, &m_remaining};
    for (int i = 0; i < 3; ++i) {
        SidebarWidgetLabel* heading = createQuadrelLabel(playPage, trControl(headings[i], playbackContext), 11);
        heading->setFont(headerFont());
        playGrid->addWidget(heading, 2, 2 * i);
        *values[i] = createQuadrelLabel(playPage, zeroTimecode(), 15);
        playGrid->addWidget(*values[i], 3, 2 * i);
    }
    for (int c : {1, 3})
        playGrid->addWidget(new VLineWidget(ColourPalette::kHurricaneGrey, playPage), 2, c, 2, 1, Qt::AlignHCenter);
    // Becomes page 0 and the record page below becomes page 1; setPlayerState() selects them by
    // these numbers.
    m_statusStack->addWidget(playPage);

    auto* recordPage = new QWidget(m_statusStack);
    auto* recordGrid = new QGridLayout(recordPage);
    recordGrid->setContentsMargins(0, 0, 0, 0);
    recordGrid->setSpacing(0);
    // The empty outer rows and columns take up the spare space, which keeps the heading and its
    // value together in the middle.
    recordGrid->setRowStretch(0, 1);
    recordGrid->setRowStretch(4, 1);
    recordGrid->setColumnStretch(0, 1);
    recordGrid->setColumnMinimumWidth(2, 5);
    recordGrid->setColumnStretch(4, 1);
    m_recordTimecode = createQuadrelLabel(recordPage, zeroTimecode(), 16777215);
    m_recordTimecode->setFont(SwitcherFont(1, 1, false));
    recordGrid->addWidget(m_recordTimecode, 1, 0, 1, 5);
    recordGrid->setRowMinimumHeight(2, 3);
    SidebarWidgetLabel* remainingHeading =
        createQuadrelLabel(recordPage, trControl("REMAINING", "sidebar - quadrel's record status panel"), 15);
    remainingHeading->setFont(headerFont());
    recordGrid->addWidget(remainingHeading, 3, 1);
    m_recordRemaining = createQuadrelLabel(recordPage, zeroTimecode(), 15);
    recordGrid->addWidget(m_recordRemaining, 3, 3);
    m_statusStack->addWidget(recordPage);
    layout->addWidget(m_statusStack);
    layout->addSpacing(8);

    // Transport bar.
    m_transportBar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_transportBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(12);
    bar->addStretch();
    m_record = createVtrButton(QStringLiteral("record"), this, true);
    m_back = createVtrButton(QStringLiteral("back"), this, false);
    m_play = createVtrButton(QStringLiteral("play"), this, true);
    m_forward = createVtrButton(QStringLiteral("forward"), this, false);
    m_loop = createVtrButton(QStringLiteral("loop"), this, true);
    // Adding the buttons to the layout makes them children of m_transportBar, although they were
    // created with the panel as parent. Disabling the bar therefore disables them all.
    for (SidebarWidgetPixmapButton* b : {m_record, m_back, m_play, m_forward, m_loop})
        bar->addWidget(b);
    bar->addStretch();
    connect(m_record, &QPushButton::clicked, this, &SidebarWidgetQuadrelControl::onRecordButtonClicked);
    connect(m_back, &QPushButton::clicked, this, &SidebarWidgetQuadrelControl::previousButtonClicked);
    connect(m_play, &QPushButton::clicked, this, &SidebarWidgetQuadrelControl::onPlayButtonClicked);
    connect(m_forward, &QPushButton::clicked, this, &SidebarWidgetQuadrelControl::nextButtonClicked);
    connect(m_loop, &QPushButton::clicked, this, &SidebarWidgetQuadrelControl::onLoopButtonClicked);
    layout->addWidget(m_transportBar);
    layout->addSpacing(11);
    layout->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));

    // Jog and shuttle.
    m_jogShuttleArea = new QWidget(this);
    auto* area = new QHBoxLayout(m_jogShuttleArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addSpacing(8);
    auto* toggles = new QHBoxLayout;
    toggles->setContentsMargins(0, 9, 0, 9);
    toggles->setSpacing(0);
    m_shuttleToggle = createToggle(m_jogShuttleArea, QStringLiteral("shuttle"));
    m_jogToggle = createToggle(m_jogShuttleArea, QStringLiteral("jog"));
    toggles->addWidget(m_shuttleToggle);
    toggles->addWidget(m_jogToggle);
    area->addLayout(toggles);
    m_jogShuttleGroup = new QButtonGroup(this);
    m_jogShuttleGroup->setExclusive(true);
    // The button ids double as page indices of m_jogShuttleStack, so they must match the order in
    // which the shuttle and jog pages are added.
    m_jogShuttleGroup->addButton(m_shuttleToggle, 0);
    m_jogShuttleGroup->addButton(m_jogToggle, 1);
    connect(m_jogShuttleGroup, &QButtonGroup::idToggled, this,
            &SidebarWidgetQuadrelControl::onJogShuttleToggled);
    m_jogShuttleStack = new QStackedWidget(m_jogShuttleArea);
    m_jogShuttleStack->setFixedWidth(233);

    auto* shuttlePage = new QWidget(m_jogShuttleStack);
    m_shuttle = new SidebarWidgetSprungSlider(shuttlePage);
    m_shuttle->setOrientation(Qt::Horizontal);
    // The ends match the furthest row of kShuttleSpeeds, so full travel gives a speed of 1600
    // either way.
    m_shuttle->setRange(-50, 50);
    m_shuttle->setCustomTicks(kShuttleTicks);
    QList<int> indents;
    // Each position is mirrored, so the handle snaps at the same distances for reverse as for
    // forward: 26 and -26, for example.
    for (const auto& s : kShuttleSpeeds)
        indents << s.position << -s.position;
    m_shuttle->setSnapIndents(indents);
    const QString groove = QStringLiteral(":/Sidebar_MediaPlayers_Shuttle_slider.png");
    // The extra 17 pixels make room for the groove's side margins set in the style sheet below, 9
    // on the right and 8 on the left. Change them together.
    m_shuttle->setGeometry(7, 7, SwitcherPixmap(groove).logicalWidth() + 17, 22);
    m_shuttle->setStyleSheet(
        QStringLiteral("QSlider::groove          { image: url(%1); margin: 4px %2px -4px %3px; }"
                       "QSlider::groove:disabled { image: url(:/Sidebar_MediaPlayers_Shuttle_slider_Disabled.png); }"
                       "QSlider::handle          { image: url(:/Sidebar_RangesliderDefault.png); margin: -5px -8px 5px -8px; }"
                       "QSlider::handle:disabled { image: url(:/Sidebar_RangesliderDisabled.png); }"
                       "QSlider::handle:pressed  { image: url(:/Sidebar_RangesliderActive.png); }")
            .arg(groove)
            .arg(9)
            .arg(8));
    connect(m_shuttle, &QSlider::valueChanged, this, &SidebarWidgetQuadrelControl::onShuttleMoved);
    m_shuttleIcon = new QLabel(shuttlePage);
    m_shuttleIcon->setAlignment(Qt::AlignCenter);
    setPicture(m_shuttleIcon, QStringLiteral(":/Sidebar_MediaPlayers_jog_standby.png"));
    // The height comes from the size hint, so the picture must already be set at this point.
    m_shuttleIcon->setGeometry(185, 13, 35, m_shuttleIcon->sizeHint().height());
    m_shuttleSpeed = new SidebarWidgetLabel(LabelText, shuttlePage);
    m_shuttleSpeed->setFont(SwitcherFont(9, 2, false));
    m_shuttleSpeed->setText(QString());
    // Shares the icon's 35 pixel column and is created after it, so the text is drawn on top.
    // setShuttleSpeed() shifts the text sideways with margins to suit the arrow's direction.
    m_shuttleSpeed->setGeometry(185, 5, 35, m_shuttleSpeed->minimumHeight());
    m_jogShuttleStack->addWidget(shuttlePage);

    auto* jogPage = new QWidget(m_jogShuttleStack);
    m_jogWheel = new SwitcherScrollWheel(jogPage);
    m_jogWheel->setBackground(SwitcherPixmap(":/Sidebar_MediaPlayers_Jog_slider_frame.png"),
                              SwitcherPixmap(":/Sidebar_MediaPlayers_Jog_slider_frame_disabled.png"));
    m_jogWheel->setTexture(SwitcherPixmap(":/Sidebar_MediaPlayers_Jog_slider_texture.png"),
                           SwitcherPixmap(":/Sidebar_MediaPlayers_Jog_slider_texture_disabled.png"));
    m_jogWheel->setOverlay(SwitcherPixmap(":/Sidebar_MediaPlayers_Jog_slider_gradient.png"),
                           SwitcherPixmap(":/Sidebar_MediaPlayers_Jog_slider_gradient_disabled.png"));
    m_jogWheel->setClipAdjustment(1, 0, -1, 0);
    m_jogWheel->setGeometry(QRect(QPoint(13, 11), m_jogWheel->minimumSize()));
    connect(m_jogWheel, &SwitcherScrollWheel::absoluteMovement, this, &SidebarWidgetQuadrelControl::onJogWheelMove);
    m_jogIndicator = new QLabel(jogPage);
    setPicture(m_jogIndicator, QStringLiteral(":/Sidebar_MediaPlayers_Jog_pause.png"));
    m_jogIndicator->setGeometry(QRect(QPoint(186, 13), m_jogIndicator->sizeHint()));
    m_jogShuttleStack->addWidget(jogPage);
    connect(m_jogTimer, &SidebarTimer::timeout, this, &SidebarWidgetQuadrelControl::onJogTimer);
    area->addWidget(m_jogShuttleStack);
    layout->addWidget(m_jogShuttleArea);
    layout->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));

    // Clip bar and the fold-out clip list.
    auto* clipBar = new QHBoxLayout;
    clipBar->setContentsMargins(16, 0, 12, 0);
    clipBar->setSpacing(0);
    m_clipCount = new SidebarWidgetLabel(LabelText, this);
    m_clipCount->setText(QString());
    clipBar->addWidget(m_clipCount, 1);
    m_clipListToggle = new SidebarWidgetPixmapButton(this, false);
    m_clipListToggle->setCheckable(true);
    m_clipListToggle->setUserCheckable(true);
    m_clipListToggle->setNormalPixmap(SwitcherPixmap(":/Common_arrow_right_collapse.png"),
                                      SwitcherPixmap(":/Common_arrow_right_collapse.png"));
    m_clipListToggle->setCheckedPixmap(SwitcherPixmap(":/Common_arrow_down_expand.png"),
                                       SwitcherPixmap(":/Common_arrow_down_expand.png"));
    clipBar->addWidget(m_clipListToggle, 0, Qt::AlignCenter);
    layout->addLayout(clipBar);

    m_clipListPanel = new QWidget(this);
    auto* panel = new QVBoxLayout(m_clipListPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, m_clipListPanel));
    panel->addSpacing(14);
    m_clipList = new SidebarClipListWidget(m_clipListPanel);
    panel->addWidget(m_clipList);
    panel->addSpacing(8);
    // Matches the toggle, which starts unchecked. From here on the toggled signal keeps the two in
    // step.
    m_clipListPanel->hide();
    layout->addWidget(m_clipListPanel);
    // toggled also fires when code changes the state, whereas clicked fires only for the operator.
    // openClipListPanel() can thus move the panel without clipListPanelOpened being emitted in
    // return.
    connect(m_clipListToggle, &QPushButton::toggled, m_clipListPanel, &QWidget::setVisible);
    connect(m_clipListToggle, &QPushButton::clicked, this, &SidebarWidgetQuadrelControl::clipListPanelOpened);
    connect(m_clipList, &SidebarClipListWidget::clipSelected, this, &SidebarWidgetQuadrelControl::clipSelected);

    // The keyboard now holds a pointer to this panel, which the destructor has to withdraw.
    Keyboard::instance()->addCallback(this);
    // Checking the toggle runs onJogShuttleToggled(), so the signal connection and the stack must
    // exist by now.
    m_shuttleToggle->setChecked(true);
    connect(m_clipNameTimer, &SidebarTimer::timeout, this, &SidebarWidgetQuadrelControl::updateClipNameLabel);
    setControlButtonsEnabled();
}

// Without this the keyboard would go on calling a destroyed panel at the next key press.
SidebarWidgetQuadrelControl::~SidebarWidgetQuadrelControl() { Keyboard::instance()->removeCallback(this); }

QLabel* SidebarWidgetQuadrelControl::clipNameLabel() const { return m_clipName; }
QLabel* SidebarWidgetQuadrelControl::clipCountLabel() const { return m_clipCount; }
QLabel* SidebarWidgetQuadrelControl::clipLengthLabel() const { return m_clipLength; }
QLabel* SidebarWidgetQuadrelControl::elapsedLabel() const { return m_elapsed; }
QLabel* SidebarWidgetQuadrelControl::remainingLabel() const { return m_remaining; }
QLabel* SidebarWidgetQuadrelControl::recordTimecodeLabel() const { return m_recordTimecode; }
QLabel* SidebarWidgetQuadrelControl::recordRemainingLabel() const { return m_recordRemaining; }
QLabel* SidebarWidgetQuadrelControl::shuttleSpeedLabel() const { return m_shuttleSpeed; }

QString SidebarWidgetQuadrelControl::pictureName(const QLabel* label) { return label->property("picture").toString(); }

// ---- operator side ------------------------------------------------------------------------------

void SidebarWidgetQuadrelControl::onRecordButtonClicked()
{
    // Checked means the player has reported that it is recording, so the same button then asks for
    // a stop.
    if (m_record->isChecked())
        emit stopButtonClicked();
    else
        emit recordButtonClicked();
}

void SidebarWidgetQuadrelControl::onPlayButtonClicked()
{
    if (m_play->isChecked()) {
        emit stopButtonClicked();
        return;
    }
    // The clip mode goes out ahead of the play request, so that it is known before playback is
    // asked to start. It is false while Shift is held, which asks for playback beyond the single
    // clip.
    emit singleClipPlaybackToggled(m_singleClip);
    emit playButtonClicked();
}

// Asks for the opposite of the reported state. The button itself changes only when
// setLoopedPlayback() is called.
void SidebarWidgetQuadrelControl::onLoopButtonClicked() { emit loopedPlaybackToggled(!m_loop->isChecked()); }

void SidebarWidgetQuadrelControl::onJogShuttleToggled(int buttonId, bool checked)
{
    // In an exclusive group one change produces two signals, one for the button going off and one
    // for the button going on. Only the latter selects a page, and an id of -1 matches none.
    if (buttonId != -1 && checked)
        m_jogShuttleStack->setCurrentIndex(buttonId);
}

// Turns the handle position into a signed speed and emits it only when it changes. At -40 the
// distance is 40, the first row not beyond it is 39, and the result is -400. Moving on to -44
// stays in the same row and sends nothing.
void SidebarWidgetQuadrelControl::onShuttleMoved(int value)
{
    // Movement without the handle held is not operator input. Zero still passes, so that the
    // return to the centre after release sends the speed 0 that ends the shuttle.
    if (value != 0 && !m_shuttle->isSliderDown())
        return;
    const int a = std::abs(value);
    int speed = 0;
    for (const auto& s : kShuttleSpeeds)
        if (s.position <= a) {
            speed = s.speed;
            break;
        }
    if (value < 0)
        speed = -speed;
    if (speed == m_lastShuttleSpeed)
        return;
    m_lastShuttleSpeed = speed;
    emit shuttleSpeedChanged(speed);
}

void SidebarWidgetQuadrelControl::onJogWheelMove(int absoluteMovement, Qt::KeyboardModifiers)
{
    // Only the sign of the movement counts: 7 gives one step forward and -7 one step back.
    emit jogOccurred(absoluteMovement > 0 ? 1 : -1);
    // Every movement restarts the single-shot timer, so the arrow stays until the wheel has rested
    // for 200 ms.
    m_jogTimer->start(200);
    setPicture(m_jogIndicator, absoluteMovement > 0 ? QStringLiteral(":/Sidebar_MediaPlayers_Jog_right_frame.png")
                                                    : QStringLiteral(":/Sidebar_MediaPlayers_Jog_left_frame.png"));
}

void SidebarWidgetQuadrelControl::onJogTimer()
{
    setPicture(m_jogIndicator, QStringLiteral(":/Sidebar_MediaPlayers_Jog_pause.png"));
}

// Replaces only the pictures of the unchecked button, which follow the Shift key. The checked and
// disabled ones follow the reported mode and belong to setSingleClipPlayback().
void SidebarWidgetQuadrelControl::setPlayPictures(const QString& pattern)
{
    m_play->setNormalPixmap(SwitcherPixmap(pattern.arg("Default")), SwitcherPixmap(pattern.arg("Push")));
    m_play->setHoverPixmap(SwitcherPixmap(pattern.arg("Hover")));
    m_play->setProperty("pictures", pattern);
    m_play->update();
}

void SidebarWidgetQuadrelControl::keyPressed(VynKey key)
{
    if (key != VynKeyShift)
        return;
    // Nothing is sent yet; the value is used at the next click on play, so Shift has to be held at
    // that moment.
    m_singleClip = false;
    setPlayPictures(patternName("Sidebar_MediaPlayers_MP_play_all%1.png"));
}

void SidebarWidgetQuadrelControl::keyReleased(VynKey key)
{
    if (key != VynKeyShift)
        return;
    m_singleClip = true;
    setPlayPictures(patternName("Sidebar_MediaPlayers_MP_play%1.png"));
}

// ---- model side ---------------------------------------------------------------------------------

void SidebarWidgetQuadrelControl::setControlButtonsEnabled()
{
    const uint32_t s = m_playerState;
    const bool transport = s == kOther || s == kIdle || s == kPlaying;
    m_record->setEnabled(s == kRecording || s == kIdle);
    for (SidebarWidgetPixmapButton* b : {m_back, m_play, m_forward})
        b->setEnabled(transport && m_hasClips);
    m_loop->setEnabled(transport);
    const bool jogShuttle = s != kRecording && m_hasClips;
    m_jogToggle->setEnabled(jogShuttle);
    m_shuttleToggle->setEnabled(jogShuttle);
    m_jogShuttleStack->setEnabled(jogShuttle);
}

void SidebarWidgetQuadrelControl::setPlayerControllable(bool controllable)
{
    // Disables the containers and leaves the buttons' own flags alone. Qt combines the two, so
    // enabling the containers again brings back exactly what setControlButtonsEnabled() last
    // chose.
    m_transportBar->setEnabled(controllable);
    m_jogShuttleArea->setEnabled(controllable);
    m_clipList->setListEnabled(controllable);
}

void SidebarWidgetQuadrelControl::setConnectionStatus(VynSwitcherQuadrelConnectionStatus status)
{
    setEnabled(status == kConnected);
    if (status == kConnected) {
        // Must start before the name is set, because an active timer holds the label back. For a
        // second after connecting, disk and clip reports only replace the pending text, and the
        // last one is shown when the timer runs out.
        m_clipNameTimer->start(1000);
        setClipNameText(SidebarModelQuadrel::ClipInfo());
    } else {
        // An empty list also clears the current clip, its times and the count, so nothing from the
        // lost connection stays on display.
        setClipList({});
    }
}

void SidebarWidgetQuadrelControl::setActiveStorageMedia(int32_t)
{
    // The name shown belonged to the previous media, so it falls back to a hint until a current
    // clip is set.
    setClipNameText(SidebarModelQuadrel::ClipInfo());
}

void SidebarWidgetQuadrelControl::setClipList(const QList<SidebarModelQuadrel::ClipInfo>& clipList)
{
    // Set first because setControlButtonsEnabled() reads it further down.
    m_hasClips = !clipList.isEmpty();
    if (!m_hasClips) {
        m_clipCount->setText(trControl("No clips", "sidebar - quadrel clip list count"));
        // Hides the panel but leaves the toggle's checked state alone, so a list that was open
        // unfolds again once clips arrive.
        m_clipListPanel->hide();
        setCurrentClip(SidebarModelQuadrel::ClipInfo());
    } else {
        // The count passed as %n lets the translation choose the right plural form for the
        // language.
        m_clipCount->setText(QCoreApplication::translate("SidebarWidgetQuadrelControl", "%n clip(s)",
                                                         "sidebar - quadrel clip list count, %n is the number of clips",
                                                         clipList.size()));
        m_clipListPanel->setVisible(m_clipListToggle->isChecked());
    }
    setControlButtonsEnabled();
    m_clipListToggle->setVisible(m_hasClips);
    m_clipList->setClipList(clipList);
}

void SidebarWidgetQuadrelControl::setCurrentClip(const SidebarModelQuadrel::ClipInfo& info)
{
    setClipNameText(info);
    m_clipDuration = info.duration;
    m_clipLength->setText(info.duration.asTimeString(true));
    // At the start of a clip nothing has elapsed and the whole duration remains. The zero time
    // takes the clip's frame rate because setCurrentClipTime() may add the two.
    setCurrentClipTime(Timecode().withRateOf(info.duration), info.duration);
    m_clipList->setSelectedClip(info.clipId);
}

// With frames hidden, elapsed and remaining would change at different moments if each simply
// dropped its frames. Remaining is therefore counted from the whole elapsed second. At 25 frames
// per second, 10 s 20 f elapsed and 5 s 10 f remaining total 16 s 5 f; less 10 s that leaves 6 s 5
// f, shown as 6, so the two displayed values add up to 16.
void SidebarWidgetQuadrelControl::setCurrentClipTime(Timecode elapsedTime, Timecode remainingTime)
{
    m_elapsed->setText(elapsedTime.asTimeString(m_showFrames));
    if (!m_showFrames) {
        const Timecode total = elapsedTime + remainingTime;
        Timecode whole = elapsedTime;
        whole.frames = 0;
        m_remaining->setText((total - whole).asTimeString(false));
    } else {
        m_remaining->setText(remainingTime.asTimeString(true));
    }
}

void SidebarWidgetQuadrelControl::setRecordTime(Timecode elapsedTime, Timecode remainingTime)
{
    m_recordTimecode->setText(elapsedTime.asTimecodeString());
    m_recordRemaining->setText(remainingTime.asTimeString(false));
}

void SidebarWidgetQuadrelControl::setPlayerState(VynSwitcherQuadrelPlayerState state)
{
    m_playerState = state;
    // The checked states record what the player is doing, and the click handlers rely on them to
    // choose between start and stop.
    m_play->setChecked(state == kPlaying);
    m_record->setChecked(state == kRecording);
    m_statusStack->setCurrentIndex(state == kRecording ? 1 : 0);
    setControlButtonsEnabled();
    // Frames are hidden during playback. The labels are not redrawn here, so the new format
    // appears with the next time report.
    m_showFrames = state != kPlaying;
}

void SidebarWidgetQuadrelControl::setShuttleSpeed(int speed)
{
    const int a = std::abs(speed);
    QString text;
    // Speeds up to 75 are shown as a quarter, a half or three quarters. Above that the percentage
    // is divided by 100 in whole numbers, so 800 reads 8 and 150 reads 1.
    if (a <= 25)
        text = QStringLiteral("\u00BC");
    else if (a <= 50)
        text = QStringLiteral("\u00BD");
    else if (a <= 75)
        text = QStringLiteral("\u00BE");
    else
        text = QLocale().toString(a / 100);
    // A speed of 100 with the handle released is ordinary playback, so it shows the standby
    // picture without a number. With the handle held it is a shuttle speed and reads 1. Clearing
    // the text also removes the quarter sign chosen above for speed 0.
    if (speed == 0 || (speed == 100 && !m_shuttle->isSliderDown())) {
        setPicture(m_shuttleIcon, QStringLiteral(":/Sidebar_MediaPlayers_jog_standby.png"));
        text.clear();
    } else if (speed > 0) {
        setPicture(m_shuttleIcon, QStringLiteral(":/Sidebar_MediaPlayers_jog_forward.png"));
        m_shuttleSpeed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_shuttleSpeed->setContentsMargins(20, 0, 0, 0);
    } else {
        setPicture(m_shuttleIcon, QStringLiteral(":/Sidebar_MediaPlayers_jog_backward.png"));
        m_shuttleSpeed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_shuttleSpeed->setContentsMargins(0, 0, 20, 0);
    }
    m_shuttleSpeed->setText(text);
}

void SidebarWidgetQuadrelControl::setLoopedPlayback(bool loop) { m_loop->setChecked(loop); }

// Sets the pictures for the mode the player reports, used while play is checked. The picture for
// unchecked and disabled is the same in both modes.
void SidebarWidgetQuadrelControl::setSingleClipPlayback(bool single)
{
    const QString pattern = single ? patternName("Sidebar_MediaPlayers_MP_play%1.png")
                                   : patternName("Sidebar_MediaPlayers_MP_play_all%1.png");
    m_play->setCheckedPixmap(SwitcherPixmap(pattern.arg("Active")), SwitcherPixmap(pattern.arg("Active")));
    m_play->setDisabledPixmap(SwitcherPixmap(QStringLiteral(":/Sidebar_MediaPlayers_MP_playDisabled.png")),
                              SwitcherPixmap(pattern.arg("ActiveDisabled")));
    m_play->setProperty("checkedPictures", pattern);
}

void SidebarWidgetQuadrelControl::setClipInfo(const SidebarModelQuadrel::ClipInfo& info) { m_clipList->updateClip(info); }

void SidebarWidgetQuadrelControl::openClipListPanel(bool open)
{
    // If the state changes, the toggled signal shows or hides the panel straight away.
    m_clipListToggle->setChecked(open);
    // Without clips the toggle is hidden and the panel must stay hidden too, but the checked state
    // is kept for setClipList() to apply later. isVisibleTo() is used because isVisible() would
    // also be false whenever the panel's own window is not shown.
    if (!m_clipListToggle->isVisibleTo(this))
        m_clipListPanel->hide();
}

// ---- clip name ----------------------------------------------------------------------------------

void SidebarWidgetQuadrelControl::setClipNameText(const SidebarModelQuadrel::ClipInfo& info)
{
    QString text;
    if (info.clipId != -1 && info.isValid) {
        text = ClipListModel::displayName(info);
    } else if (m_model && m_model->getConnectionStatus() == kConnected) {
        const char* context = "sidebar quadrel panel";
        if (m_model->getActiveDiskState() != kDiskReady)
            text = trControl("No Media Available", context);
        else if (m_model->getClipCount() < 1)
            text = trControl("No Clips Available", context);
        else
            text = trControl("No Clip Selected", context);
    }
    m_clipNameText = text;
    // While the hold after connecting is running, the text is only stored, and the timer's timeout
    // displays it.
    if (!m_clipNameTimer->isActive())
        updateClipNameLabel();
}

void SidebarWidgetQuadrelControl::updateClipNameLabel()
{
    const QFontMetrics metrics(m_clipName->font());
    // Shortens the stored full text and not the label's current one, which may already be cut. It
    // keeps 28 pixels free, so a label 200 wide allows 172 for text, and the lower bound of 0
    // covers a label narrower than that margin.
    m_clipName->setText(metrics.elidedText(m_clipNameText, Qt::ElideRight, std::max(0, m_clipName->width() - 28)));
}
