// The page of the settings dialog whose own area is built later: it keeps the switcher it was
// handed and reports the dialog's actions, so the dialog's protocol can be followed.
#pragma once

#include "SwitcherDialog.h"

class SettingsPlaceholderPage : public TabbedDialogPage {
    Q_OBJECT
public:
    SettingsPlaceholderPage(const QString& name, QWidget* parent);
    IVynSwitcher* switcher() const { return m_switcher; }

    void setSwitcher(IVynSwitcher* switcher) override;
    void applyChanges() override { emit actionReceived(QStringLiteral("apply")); }
    void cancelChanges() override { emit actionReceived(QStringLiteral("cancel")); }
    void resetChanges() override { emit actionReceived(QStringLiteral("reset")); }

signals:
    void actionReceived(const QString& action);

private:
    IVynSwitcher* m_switcher = nullptr;
};
