// The control panel of one disk recorder: clip name, play or record status, the five transport
// buttons, the shuttle and jog area and the fold-out clip list. It emits requests for its model
// and shows only what the model reports; Shift held turns play into play-all-clips.
#pragma once

#include "Keyboard.h"
#include "SidebarModelQuadrel.h"

#include <QWidget>

// Presents one recorder model as a widget that turns user actions into signals and takes the state
// back through public slots. The palette wires both directions: a click leaves as a signal, the
// model acts on it, and the model's change signal comes back into the matching setter. The clip
// list panel is the exception, as its open state travels between the controls of all recorders and
// not through a model.
class QButtonGroup;
class QLabel;
class QStackedWidget;
class SidebarClipListWidget;
class SidebarTimer;
class SidebarWidgetLabel;
class SidebarWidgetPixmapButton;
class SidebarWidgetSprungSlider;
class SwitcherScrollWheel;

// QWidget has to stay the first base, because moc expects the QObject side first in multiple
// inheritance. KeyboardCB adds the key callbacks separately from Qt's own key events.
class SidebarWidgetQuadrelControl : public QWidget, public KeyboardCB {
    Q_OBJECT
public:
    // The model is kept as a plain pointer and is not owned. The palette passes its control stack
    // as parent, and deletes the control when it is given a new list of models.
    SidebarWidgetQuadrelControl(SidebarModelQuadrel* model, QWidget* parent = nullptr,
                                SidebarTimeSource* timeSource = nullptr);
    ~SidebarWidgetQuadrelControl() override;

    void keyPressed(VynKey key) override;
    void keyReleased(VynKey key) override;

    // Parts, for the palette and for tests.
    SidebarWidgetPixmapButton* recordButton() const { return m_record; }
    SidebarWidgetPixmapButton* backButton() const { return m_back; }
    SidebarWidgetPixmapButton* playButton() const { return m_play; }
    SidebarWidgetPixmapButton* forwardButton() const { return m_forward; }
    SidebarWidgetPixmapButton* loopButton() const { return m_loop; }
    SidebarWidgetPixmapButton* shuttleToggle() const { return m_shuttleToggle; }
    SidebarWidgetPixmapButton* jogToggle() const { return m_jogToggle; }
    SidebarWidgetPixmapButton* clipListToggle() const { return m_clipListToggle; }
    SidebarWidgetSprungSlider* shuttleSlider() const { return m_shuttle; }
    SwitcherScrollWheel* jogWheel() const { return m_jogWheel; }
    QStackedWidget* statusStack() const { return m_statusStack; }
    QStackedWidget* jogShuttleStack() const { return m_jogShuttleStack; }
    QWidget* transportBar() const { return m_transportBar; }
    QWidget* jogShuttleArea() const { return m_jogShuttleArea; }
    QWidget* clipListPanel() const { return m_clipListPanel; }
    SidebarClipListWidget* clipList() const { return m_clipList; }
    // The getters without a body return a SidebarWidgetLabel as a QLabel. That class is only
    // forward declared here, so the compiler can't yet convert to its base, and the bodies must
    // sit where the full type is known.
    QLabel* clipNameLabel() const;
    QLabel* clipCountLabel() const;
    QLabel* clipLengthLabel() const;
    QLabel* elapsedLabel() const;
    QLabel* remainingLabel() const;
    QLabel* recordTimecodeLabel() const;
    QLabel* recordRemainingLabel() const;
    QLabel* shuttleIcon() const { return m_shuttleIcon; }
    QLabel* shuttleSpeedLabel() const;
    QLabel* jogIndicator() const { return m_jogIndicator; }
    const QString& clipNameText() const { return m_clipNameText; }
    bool singleClip() const { return m_singleClip; }
    bool showFrames() const { return m_showFrames; }
    // The resource name of the picture each label shows, for tests.
    static QString pictureName(const QLabel* label);

signals:
    void playButtonClicked();
    void recordButtonClicked();
    // None of the button getters is for a stop button, so this request has to come from the
    // handler of another part.
    void stopButtonClicked();
    void previousButtonClicked();
    void nextButtonClicked();
    // The round trip for looping: this signal calls the model's setLoopedPlayback, and the model's
    // loopedPlaybackChanged then calls the slot setLoopedPlayback below. Single clip playback and
    // shuttle speed take the same path.
    void loopedPlaybackToggled(bool looped);
    void singleClipPlaybackToggled(bool single);
    // Only the id goes out. The answer arrives at setCurrentClip as a full ClipInfo.
    void clipSelected(VynSwitcherQuadrelClipId clipId);
    void shuttleSpeedChanged(int speed);
    void jogOccurred(int frameDelta);
    // The palette passes this on to the openClipListPanel slot of each control, the sender
    // included.
    void clipListPanelOpened(bool open);

public slots:
    void setPlayerControllable(bool controllable);
    void setConnectionStatus(VynSwitcherQuadrelConnectionStatus status);
    void setActiveStorageMedia(int32_t index);
    void setClipList(const QList<SidebarModelQuadrel::ClipInfo>& clipList);
    void setPlayerState(VynSwitcherQuadrelPlayerState state);
    void setCurrentClip(const SidebarModelQuadrel::ClipInfo& info);
    // Both times have the same type, here and in setRecordTime, so swapped arguments would compile
    // without a warning.
    void setCurrentClipTime(Timecode elapsedTime, Timecode remainingTime);
    void setRecordTime(Timecode elapsedTime, Timecode remainingTime);
    void setShuttleSpeed(int speed);
    void setLoopedPlayback(bool loop);
    void setSingleClipPlayback(bool single);
    void setClipInfo(const SidebarModelQuadrel::ClipInfo& info);
    // Also called in answer to this control's own clipListPanelOpened, so a call with the state
    // already shown must not emit again, or the two would call each other without end.
    void openClipListPanel(bool open);

private slots:
    void onPlayButtonClicked();
    void onRecordButtonClicked();
    void onLoopButtonClicked();
    // The id and checked pair has the shape of QButtonGroup::idToggled, which reports the button
    // going off as well as the one coming on.
    void onJogShuttleToggled(int buttonId, bool checked);
    void onShuttleMoved(int value);
    void onJogWheelMove(int absoluteMovement, Qt::KeyboardModifiers modifiers);
    void onJogTimer();
    void updateClipNameLabel();

private:
    void setClipNameText(const SidebarModelQuadrel::ClipInfo& info);
    void setControlButtonsEnabled();
    void setPlayPictures(const QString& pattern);

    SidebarModelQuadrel* m_model;
    bool m_hasClips = false;
    // Has no default here, unlike the flags around it, so the constructor must set it before
    // anything reads it.
    VynSwitcherQuadrelPlayerState m_playerState;
    QString m_clipNameText;
    bool m_showFrames = true;
    bool m_singleClip = true;
    int m_lastShuttleSpeed = 0;
    Timecode m_clipDuration;
    SidebarTimer* m_clipNameTimer;
    SidebarTimer* m_jogTimer;

    // The widget pointers from here on start as null, so the getters return null until the
    // constructor has built the parts.
    QStackedWidget* m_statusStack = nullptr;
    SidebarWidgetLabel* m_clipName = nullptr;
    SidebarWidgetLabel* m_clipLength = nullptr;
    SidebarWidgetLabel* m_elapsed = nullptr;
    SidebarWidgetLabel* m_remaining = nullptr;
    SidebarWidgetLabel* m_recordTimecode = nullptr;
    SidebarWidgetLabel* m_recordRemaining = nullptr;
    QWidget* m_transportBar = nullptr;
    SidebarWidgetPixmapButton* m_record = nullptr;
    SidebarWidgetPixmapButton* m_back = nullptr;
    SidebarWidgetPixmapButton* m_play = nullptr;
    SidebarWidgetPixmapButton* m_forward = nullptr;
    SidebarWidgetPixmapButton* m_loop = nullptr;
    QWidget* m_jogShuttleArea = nullptr;
    QButtonGroup* m_jogShuttleGroup = nullptr;
    SidebarWidgetPixmapButton* m_shuttleToggle = nullptr;
    SidebarWidgetPixmapButton* m_jogToggle = nullptr;
    QStackedWidget* m_jogShuttleStack = nullptr;
    SidebarWidgetSprungSlider* m_shuttle = nullptr;
    QLabel* m_shuttleIcon = nullptr;
    SidebarWidgetLabel* m_shuttleSpeed = nullptr;
    SwitcherScrollWheel* m_jogWheel = nullptr;
    QLabel* m_jogIndicator = nullptr;
    SidebarWidgetLabel* m_clipCount = nullptr;
    SidebarWidgetPixmapButton* m_clipListToggle = nullptr;
    QWidget* m_clipListPanel = nullptr;
    SidebarClipListWidget* m_clipList = nullptr;
};
