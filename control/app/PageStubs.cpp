#include "PageStubs.h"

SwitcherBoundWidget::SwitcherBoundWidget(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
}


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
