#include "PageStubs.h"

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
