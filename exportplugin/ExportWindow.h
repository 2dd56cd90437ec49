// The export dialog and its helpers on Qt Widgets: the modal dialog (`ExportWindow`, each control
// named after its outlet), the address formatter, the about box, the progress window, the two
// bridges to the command controller and the address and slot kept in the user settings.
// Everything here runs on the host's main thread; reports from the controller's worker arrive
// through a queued call.
#pragma once

#include "ExportControl.h"
#include "ScreenFit.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QValidator>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct Globals;
class ExportWindow;

// Settings keys and the default address (a fixed private address).
constexpr const char* kExportAddressKey = "VynSwitcherExportAddress";
constexpr const char* kExportStillIndexKey = "VynSwitcherExportStillIndex";
constexpr const char* kExportDefaultAddress = "192.168.10.240";

struct ExportSettings {
    QString m_address;
    int m_stillIndex = 0;
};
void ReadInitialExportSettingsFromDefaults(ExportSettings* settings);
void WriteExportSettingsToDefaults(const ExportSettings* settings);

// Makes the Qt application when the host has none; it stays for the rest of the process.
void EnsureExportApplication();

// Refuses texts longer than 15 characters or with anything but digits and dots.
class IPAddressFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& text, int& position) const override;
};

// The switcher keeps 64 bytes of a still's name (UTF-8, as sent): the name field takes no more.
constexpr int kStillNameBytes = 64;
class StillNameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& text, int& position) const override;
};
// The longest start of `name` that fits the switcher's name, cut between characters.
QString FitStillName(const QString& name);

// The dotted IPv4 rule of the address field: four groups of 1-3 digits that parse as an address
// other than 255.255.255.255.
bool IsValidSwitcherAddress(const QString& text);
// The default still name: the document's file name (length-prefixed MacRoman) up to its last dot,
// fitted to the switcher's name.
QString StillNameFromFileName(const uint8_t* pascalName);

class UICommandHandlerMac : public UICommandHandler {
public:
    explicit UICommandHandlerMac(ExportWindow* window) : m_window(window) {}
    void connectEnded(bool success, unsigned reason, int stillCount, int mediaPlayerCount) override;
    void uploadEnded(bool success) override;
    void stillChanged(int index, bool valid, CFStringRef name) override;
    void disconnected() override;
    void errorOccured(CFStringRef title, CFStringRef message) override;

private:
    ExportWindow* m_window;
};

class ExportControlListenerMac : public ExportControlListener {
public:
    explicit ExportControlListenerMac(ExportWindow* window) : m_window(window) {}
    void uiCommandWaiting() override;

private:
    ExportWindow* m_window;
};

// The dialog panel: closing it by the window manager or Escape closes it like the close button.
class ExportPanel : public QDialog {
    Q_OBJECT
public:
    explicit ExportPanel(std::function<void()> onClose) : m_onClose(std::move(onClose)) { ScreenFit::keepInside(this); }
    void reject() override { m_onClose(); }

private:
    std::function<void()> m_onClose;
};

class ExportWindow : public QObject {
    Q_OBJECT
public:
    ExportWindow();
    ~ExportWindow() override;

    bool init(Globals* globals);
    bool showExportPanel(ExportRecord* record);

    void connectEnded(unsigned reason, int stillCount, int mediaPlayerCount, bool success);
    void uploadEnded(bool success);
    void stillChanged(int index, bool valid, const QString& name);
    void reconnect();
    void errorOccured(const QString& title, const QString& text);

    ExportPanel* panel() const { return exportPanel; }

public slots:
    void onUiCommandWaiting();
    void exportImage();
    void closeWindow();

private slots:
    void textDidChange(const QString& text);

private:
    void buildPanel();
    void initUI();
    // Starts the wanted attempt; with `replaceRunning` also while one runs (a newly typed address),
    // whose end is then reported first and ignored.
    void connectToSwitcher(bool replaceRunning = false);
    void showConnectionStatus(const QString& text);
    void connected();
    void disconnected();
    void prepareStillList(int count);
    void configureMediaPlayerList(int count);

    ExportControl* m_control = nullptr;
    UICommandHandlerMac* m_handler = nullptr;
    ExportControlListenerMac* m_listener = nullptr;
    ExportRecord* m_exportRecord = nullptr;
    ExportSettings m_settings;
    bool m_connectRetry = true;
    bool m_connectRequest = false;
    bool m_connecting = false;
    int m_replacedConnects = 0; // attempts replaced by a newer address whose end is still to come

    ExportPanel* exportPanel = nullptr;
    QLineEdit* addressTextField = nullptr;
    QLabel* connectionStatus = nullptr; // why the dialog is not connected, in words
    QLineEdit* stillNameTextField = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* closeButton = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QComboBox* stillList = nullptr;
    QGroupBox* modeRadioGroup = nullptr;
    QButtonGroup* modeButtons = nullptr;
    QProgressBar* exportProgressIndicator = nullptr;
    QCheckBox* premultiplyCheckbox = nullptr;
};

// The about panel with the maker's legal notice.
class AboutWindow {
public:
    ~AboutWindow();
    void showAboutPanel();

private:
    QDialog* aboutPanel = nullptr;
    QLabel* textLabel = nullptr;
};

// A modal progress window; the plug-in does not use it.
class ProgressWindow {
public:
    ~ProgressWindow();
    bool showProgress();

private:
    QDialog* progressWindow = nullptr;
    QPushButton* closeButton = nullptr;
    QProgressBar* progressBar = nullptr;
};

bool DisplayExportUI(ExportRecord* record, Globals* globals);
void DisplayAboutBox();
bool showProgressModal();
// Whether the Alt (Option) key is held; the plug-in does not use it.
bool IsModifierKeyPressed();
