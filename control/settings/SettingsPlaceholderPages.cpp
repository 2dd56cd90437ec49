/*
 * Keeps the switcher as a plain pointer, taking no reference to it.
 */
#include "SettingsPlaceholderPages.h"

SettingsPlaceholderPage::SettingsPlaceholderPage(const QString& name, QWidget* parent) : TabbedDialogPage(parent)
{
    setObjectName(name);
}

void SettingsPlaceholderPage::setSwitcher(IVynSwitcher* switcher) { m_switcher = switcher; }
