#include "IxorSettingsPage.h"

#include "IxorAboutTab.h"
#include "IxorConfigureTab.h"
#include "IxorConnection.h"

IxorSettingsPage::IxorSettingsPage(IxorConnection* connection, QWidget* parent)
    : SettingsPage(parent)
    , m_connection(connection)
    , m_configure(new IxorConfigureTab(connection, this))
    , m_about(new IxorAboutTab(connection, this))
{
    connect(m_about, &IxorAboutTab::firmwareUpdateRequested, this, &IxorSettingsPage::firmwareUpdateRequested);
    connect(m_about, &IxorAboutTab::languageUpdateRequested, this, &IxorSettingsPage::languageUpdateRequested);
    if (connection)
        connect(connection, &IxorConnection::saveSettingsComplete, this, &IxorSettingsPage::onSaveSettingsComplete);
    m_tabIndex[ConfigureTab] = addTab(
        m_configure, tr("Configure", "Name of the configure tab where we can configure some device settings (IP ...etc)"));
    m_tabIndex[AboutTab] = addTab(
        m_about, tr("About", "Name of the about tab where we can configure the name of the device and perform a "
                             "software update)"));
    setSettingsButtonVisible(false);
}

int IxorSettingsPage::getTabIndexFromID(TabID id) const
{
    return id == ConfigureTab ? m_tabIndex[ConfigureTab] : m_tabIndex[AboutTab];
}

bool IxorSettingsPage::hasChanges() const
{
    return m_configure->changeFlags() != 0 || m_about->changeFlags() != 0;
}

QStringList IxorSettingsPage::unsavedEdits() const
{
    QStringList names;
    const int configure = m_configure->changeFlags();
    if (configure & IxorConfigureTab::NetworkChanged)
        names << IxorConfigureTab::tr("Network Settings");
    if (configure & IxorConfigureTab::SwitcherAddressChanged)
        names << IxorConfigureTab::tr("Switcher Address");
    if (configure & IxorConfigureTab::TallySourceChanged)
        names << IxorConfigureTab::tr("Set Outputs");
    if (m_about->changeFlags() & IxorAboutTab::DeviceNameChanged)
        names << IxorAboutTab::tr("Device Name");
    return names;
}

void IxorSettingsPage::onSavePressed()
{
    if (m_saving || m_finished || !m_configure->validateNetworkChanges() || !m_about->validateDeviceNameChanges())
        return;
    m_saving = true;
    emit saveSettingsStarted();
    const bool configureChanged = m_configure->changeFlags() != 0;
    const bool aboutChanged = m_about->changeFlags() != 0;
    if (configureChanged) {
        if (!m_configure->applyChanges()) {
            finish(SaveFailed);
            return;
        }
        if (!aboutChanged) {
            if (m_connection)
                m_connection->saveSettings();
            return;
        }
    }
    if (!configureChanged && !aboutChanged) {
        finish(NothingToSave);
        return;
    }
    if (m_about->applyChanges() && m_connection) {
        m_connection->saveSettings();
    } else {
        finish(SaveFailed);
    }
}

void IxorSettingsPage::onSaveSettingsComplete(int result)
{
    if (m_saving)
        finish(result);
}

void IxorSettingsPage::finish(int result)
{
    // A failed write may be reported by the connection and by the tab both.
    if (m_finished)
        return;
    m_finished = true;
    m_saving = false;
    emit saveSettingsComplete(result);
    deleteLater();
}
