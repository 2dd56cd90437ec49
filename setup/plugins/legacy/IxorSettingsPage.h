// The settings page of a legacy unit's card: the Configure tab and the About tab over the card's
// connection (not owned), and the save: validate both tabs, apply what changed, ask the
// connection to save and report the result (0 nothing to save, 1 saved, 2 failed). The page
// releases itself once the connection has answered a save.
#pragma once

#include "SettingsPage.h"

#include <QPointer>

class IxorAboutTab;
class IxorConfigureTab;
class IxorConnection;

class IxorSettingsPage : public SettingsPage {
    Q_OBJECT
public:
    enum TabID { AboutTab = 0, ConfigureTab = 1 };
    enum SaveResult { NothingToSave = 0, SaveDone = 1, SaveFailed = 2 };

    IxorSettingsPage(IxorConnection* connection, QWidget* parent);

    // Ids above 1 give the About tab's index.
    int getTabIndexFromID(TabID id) const;
    IxorAboutTab* aboutTab() const { return m_about; }
    IxorConfigureTab* configureTab() const { return m_configure; }
    // Whether a tab holds an edit not saved.
    bool hasChanges() const;
    // The edits not saved, named by their sections and rows.
    QStringList unsavedEdits() const override;
    // Save has asked the connection to save and waits for its answer.
    bool isSaving() const { return m_saving; }

signals:
    void firmwareUpdateRequested();
    void languageUpdateRequested(QString code);
    void saveSettingsStarted();
    void saveSettingsComplete(int result);

public slots:
    void onSavePressed() override;
    void onSaveSettingsComplete(int result);

private:
    void finish(int result);

    QPointer<IxorConnection> m_connection;
    IxorConfigureTab* m_configure;
    IxorAboutTab* m_about;
    int m_tabIndex[2] = {0, 0};
    bool m_saving = false;
    bool m_finished = false;
};
