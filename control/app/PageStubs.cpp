#include "PageStubs.h"

#include "Settings.h"
#include "StyledWidgets.h"

#include <QCheckBox>
#include <QVBoxLayout>

SwitcherBoundWidget::SwitcherBoundWidget(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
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
