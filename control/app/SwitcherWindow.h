// The control program's main window: builds every page, dialog and menu once, owns the connect
// thread and the switcher wrapper, and hands a connected or lost switcher to everything in a
// fixed order.
#pragma once

#include "APISwitcher.h"
#include "AudioFrameHolder.h"
#include "CameraControlContainer.h"
#include "ExternalApp.h"
#include "Keyboard.h"
#include "LanguageDialog.h"
#include "Languages.h"
#include "LineWidgets.h"
#include "MediaLibController.h"
#include "MediaSync.h"
#include "MediaWidget.h"
#include "MainHeaderFooter.h"
#include "PopupDialog.h"
#include "ProfileMenu.h"
#include "SettingsDialog.h"
#include "ShellDialogs.h"
#include "RecordStreamIndicators.h"
#include "RecordStreamMenus.h"
#include "SwitcherConnectThread.h"
#include "SwitcherControlView.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

class BonjourSwitchersModel;
class ConnectionDialog;
class MacroStatusOverlay;
class MacrosDialog;
class MidiController;
class MidiMixerBase;
class PreferencesDialog;
class PresetsMenu;
class QScrollArea;
class QStackedWidget;
class SwitcherFrameRate;

class SwitcherWindow : public QMainWindow, public KeyboardCB {
    Q_OBJECT
public:
    // The least size the window takes where the screen's available area holds it.
    static constexpr QSize kDesignMinimum{1360, 756};
    SwitcherWindow();
    ~SwitcherWindow() override;

    bool didInitSwitcherAPI() const;
    bool didInitMediaLib() const;
    void setSwitcher(IVynSwitcher* switcher);
    bool isConnected() const;
    bool isRecordActive() const;
    bool isProfileSaving() const { return m_profileTaskStatus == ProfileMenu::TaskSaving; }
    bool confirmDisconnection(bool quitting);
    bool confirmDisconnectionIfRecording(bool quitting);
    bool confirmDisconnectionIfSaving(bool quitting);
    bool isDialogVisible() const;
    void centerWindow();
    void restoreWindowState();
    void saveWindowGeometry();
    bool checkingForNewIpAddress();

    void createMenuBar();
    void updateMenu();
    static void closeMenu(QMenu* menu);

    void keyPressed(VynKey key) override;
    void keyReleased(VynKey key) override;

    // Read-only views for the program's own checks.
    QStackedWidget* pageStack() const { return m_pageStack; }
    DisconnectedBody* disconnectedBody() const { return m_disconnectedBody; }
    MainFooter* footer() const { return m_footer; }
    PreferencesDialog* preferencesDialog() const { return m_preferencesDialog; }
    ConnectionDialog* connectionDialog() const { return m_connectionDialog; }
    PresetsMenu* presetsMenu() const { return m_presetsMenu; }
    ProfileMenu* profileMenu() const { return m_profileMenu; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* macrosMenu() const { return m_macrosMenu; }
    QMenu* outputsMenu() const { return m_outputsMenu; }
    const QList<QMenu*>& outputMenus() const { return m_outputMenus; }
    bool outputsGrouped() const { return m_outputsGrouped; }
    const std::shared_ptr<BonjourSwitchersModel>& switchersModel() const { return m_switchersModel; }
    SwitcherConnectThread& connectThread() { return m_connectThread; }

signals:
    void nativeKeyDown(uint32_t key);
    void nativeKeyUp(uint32_t key);

public slots:
    void connectToSwitcher();
    void displayPreferencesDialog();
    void displayConnectionDialog();
    void displayAboutDialog();
    void displayOldFirmwareDialog();
    void displayDeprecatedSwitcherDialog(QString maxRevision);
    bool displayLanguageDialog();
    void onJumpedToForeground();
    void onProfileTaskStatusChanged(ProfileMenu::TaskStatus status, float progress);
    void connectingFinished();
    void disconnected();
    void toggleMacroDialog();
    void setMidiConnected(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int currentBlockForKeys() const;
    // Keys let go in any window of the program reach the key tracker too.
    void watchKeyReleases();
    void applySwitcher(IVynSwitcher* switcher);
    // The settings and autosave failures are noted in the footer until the store writes again.
    void watchStores();
    void showStoreProblem(const QString& key, const QString& title, const QString& text);
    // The served binding lost its surface with its MIDI server / lost only its surface / bound a
    // surface again: a note in the footer says so until it is bound again.
    void onMidiServiceLost();
    // No MIDI server was there when the binding was first served: noted as a lost one is.
    void onMidiServiceMissing();
    void onControlSurfaceLost();
    void onControlSurfaceBound();
    // The server noted missing or lost is back, and no surface was ever bound: the note goes, as
    // nothing is noted at a start without a surface.
    void onControlSurfaceMissing();
    // The bound port returned what the program sent to it and was let go: noted, naming it.
    void onMidiLoopFound(const QString& portName);

    QStackedWidget* m_pageStack = nullptr;
    QScrollArea* m_bodyScroll = nullptr; // the header and the pages, above the footer
    DisconnectedBody* m_disconnectedBody = nullptr;
    MainHeader* m_header = nullptr;
    MainFooter* m_footer = nullptr;
    SwitcherControlView* m_switchingPage = nullptr;
    SwitcherFrameRate* m_frameRate = nullptr;
    AudioFrameHolder* m_audioPage = nullptr;
    MediaWidget* m_mediaPage = nullptr;
    CameraControlContainer* m_cameraPage = nullptr;
    SettingsDialog* m_settingsDialog = nullptr;
    MacrosDialog* m_macrosDialog = nullptr;
    MacroStatusOverlay* m_macroStatusOverlay = nullptr;
    std::shared_ptr<BonjourSwitchersModel> m_switchersModel;
    APISwitcher m_switcher;
    SwitcherConnectThread m_connectThread;
    QList<QMenu*> m_outputMenus;
    PresetsMenu* m_presetsMenu = nullptr;
    ProfileMenu::TaskStatus m_profileTaskStatus = ProfileMenu::TaskIdle;
    ProfileMenu* m_profileMenu = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_macrosMenu = nullptr;
    QMenu* m_outputsMenu = nullptr;
    StreamMenu* m_streamMenu = nullptr;
    RecordMenu* m_recordMenu = nullptr;
    bool m_outputsGrouped = false;
    PreferencesDialog* m_preferencesDialog = nullptr;
    ConnectionDialog* m_connectionDialog = nullptr;
    PopupDialog* m_firmwareUpdatePrompt = nullptr;
    DeprecatedSwitcherDialog* m_deprecatedSwitcherDialog = nullptr;
    MediaSync* m_mediaSync = nullptr;
    MediaLibController* m_mediaLibController = nullptr;
    MidiController* m_midiController = nullptr;   // the MIDI thread; made with the window
    boost::shared_ptr<MidiMixerBase> m_midiMixer; // the binding served, shared with its session
    bool m_midiServed = false;                    // m_midiMixer is handed to the controller
    int m_midiLoopNotes = 0;                      // loop notes shown; the last one goes by itself

    // A hand-over asked for while one runs (its event processing can re-enter): the latest wins.
    bool m_inSetSwitcher = false;
    bool m_hasPendingSwitcher = false;
    IVynSwitcher* m_pendingSwitcher = nullptr; // one reference held
};
