#include "ShellStandins.h"

ProfileIndicator::ProfileIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(160, 50); }

void ProfileIndicator::update(ProfileMenu::TaskStatus status, float)
{
    const bool active = status != ProfileMenu::Idle;
    if (active == m_active)
        return;
    m_active = active;
    emit isActiveChanged(active);
}

StreamRTMPIndicator::StreamRTMPIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(60, 24); }

RecordAVIndicator::RecordAVIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(60, 24); }
