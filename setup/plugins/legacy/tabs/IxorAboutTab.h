// The "About" tab of a legacy unit's settings page: the device name, the software version with
// an update offer, the language the unit shows and its documents. It reads and writes the unit
// only through its IxorConnection; where the current connection may not change a setting the
// value is shown read-only under a message telling how to change it. The connection must outlive
// the tab. Documents open with the desktop's default application (QDesktopServices) unless an
// opener is set. GUI thread only.
#pragma once

#include "SettingsTab.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class CardPushButton;
class IxorConnection;
class QMainWindow;
class QValidator;

class IxorAboutTab : public SettingsTab {
    Q_OBJECT
public:
    enum ChangeFlag { DeviceNameChanged = 1 };
    enum Document { Manual = 0, License = 1, Readme = 2 };
    using Opener = std::function<bool(const QUrl&)>;

    IxorAboutTab(IxorConnection* connection, QWidget* parent);

    // Before saving: false (after showing the error dialog) when a changed name is not acceptable.
    bool validateDeviceNameChanges();
    // Writes the changed name; false when nothing changed or the write failed.
    bool applyChanges();
    int changeFlags() const { return m_changeFlags; }

    void addAdjustmentMessageRow(int options, QString halfSentence);
    void resetLanguageComboBox();
    void updateSaveButton();

    // "Manuals/<manual>", "Documents/License.rtf" or "Documents/ReadMe.rtf"; "" for another id.
    QString documentPath(int document) const;
    // Where documents are looked for: beside the application bundle, then the installation.
    void setDocumentFolders(QString beside, QString installation);
    void setDocumentOpener(Opener opener) { m_opener = std::move(opener); }

    // The shared verifier of device-name edits: not empty, at most 63 bytes of UTF-8, no blank
    // at either end.
    static QValidator* nameVerifier();

    // For the settings page and tests.
    SettingsLineEdit* nameEdit() const { return m_nameEdit; }
    const SettingsAlertAndResponse& updateAlert() const { return m_updateAlert; }
    QLabel* currentLanguageLabel() const { return m_currentLanguageLabel; }
    SettingsComboBox* languageComboBox() const { return m_languageComboBox; }
    CardPushButton* loadButton() const { return m_loadButton; }
    QButtonGroup* documentButtons() const { return m_documentButtons; }
    const QStringList& offeredLanguages() const { return m_languageList; }

signals:
    void firmwareUpdateRequested();
    void languageUpdateRequested(QString code);

public slots:
    void resetName();
    void onFirmwareUpdateRequested();
    void onNameChanged(const QString& text);
    void onDocumentClicked(int document);
    void onLanguageSelectionChanged(const QString& text);
    void onLanguageLoadClicked();
    void onLanguageUpdateRequested();
    // Every control change refreshes the status from the change flags.
    void onAnyControlChanged(QObject* sender) override;

private:
    void buildDeviceNameSection();
    void buildSoftwareSection();
    void buildLanguageSection();
    void buildDocumentationSection();
    QString shownLanguageName() const;
    bool placeholderShown() const;
    QMainWindow* mainWindow() const;

    IxorConnection* m_connection;
    int m_changeFlags = 0;
    int m_connectionKind = 0;
    SettingsLineEdit* m_nameEdit = nullptr;
    QString m_nameRead;
    SettingsAlertAndResponse m_updateAlert;
    QButtonGroup* m_documentButtons = nullptr;
    QString m_currentLanguageName;
    QLabel* m_currentLanguageLabel = nullptr;
    SettingsComboBox* m_languageComboBox = nullptr;
    CardPushButton* m_loadButton = nullptr;
    QMap<QString, QString> m_nameToCode;
    QStringList m_languageList;
    QString m_besideFolder;
    QString m_installationFolder;
    Opener m_opener;
};
