#include "PageStubs.h"

#include "Settings.h"
#include "StyledWidgets.h"

#include <QCheckBox>
#include <QVBoxLayout>

SwitcherBoundWidget::SwitcherBoundWidget(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
}

SettingsDialog::SettingsDialog(QWidget* parent) : SwitcherDialog(parent)
{
    setObjectName(QStringLiteral("settingsDialog"));
    addButton(tr("OK"), 0);
    connect(this, &SwitcherDialog::buttonClicked, this, &QDialog::accept);
}

PreferencesPageGeneral::PreferencesPageGeneral(SwitcherWindow*, QWidget* parent) : TabbedDialogPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_abMode = new StyledCheckBox(this);
    m_abMode->setText(tr("A / B Direct"));
    m_midi = new StyledCheckBox(this);
    m_midi->setText(tr("MIDI Control"));
    layout->addWidget(m_abMode);
    layout->addWidget(m_midi);
    layout->addStretch();
}

void PreferencesPageGeneral::applyChanges()
{
    Settings::getInstance()->setIsABMode(m_abMode->isChecked());
    Settings::getInstance()->setMidiEnabled(m_midi->isChecked());
}

void PreferencesPageGeneral::resetChanges()
{
    m_abMode->setChecked(Settings::getInstance()->isABMode());
    m_midi->setChecked(Settings::getInstance()->getMidiEnabled());
}

MacrosDialog::MacrosDialog(QWidget* parent) : SwitcherDialog(parent) { setObjectName(QStringLiteral("macrosDialog")); }

StreamRTMPStatusMonitor* StreamRTMPStatusMonitor::GetInstance()
{
    static StreamRTMPStatusMonitor monitor;
    return &monitor;
}

RecordAVStatusMonitor* RecordAVStatusMonitor::GetInstance()
{
    static RecordAVStatusMonitor monitor;
    return &monitor;
}
