/*
 * Gives both placeholder indicators the same fixed 60 by 24 size.
 */
#include "ShellStandins.h"

StreamRTMPIndicator::StreamRTMPIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(60, 24); }

RecordAVIndicator::RecordAVIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(60, 24); }
