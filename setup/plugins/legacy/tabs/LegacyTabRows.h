// Rows the legacy unit's tabs share.
#pragma once

#include <QString>

class SettingsTab;

namespace Legacy {

// The "Connect using USB / over the network / Use the panel … <half sentence>" message row with
// the icons of every way the unit's option mask allows.
void addAdjustmentMessageRow(SettingsTab& tab, int options, const QString& halfSentence);

} // namespace Legacy
