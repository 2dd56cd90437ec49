// Builders of the disk recorder, timecode generator and display clock palettes' contents for
// their palette items: the models are children of `owner` (the palette item), the contents widget
// has no parent, and the models are flushed once the widget is wired. Null when the switcher has
// none of those objects.
#pragma once

#include "VynSwitcherAPI.h"

class QObject;
class QWidget;

namespace TimePaletteContents {

// One recorder model per disk recorder, in the switcher's order; null without recorders.
QWidget* quadrels(IVynSwitcher* switcher, QObject* owner);
// The switcher's time code generator.
QWidget* timecode(IVynSwitcher* switcher, QObject* owner);
// One display clock.
QWidget* displayClock(IVynSwitcher* switcher, IVynSwitcherDisplayClock* clock);

} // namespace TimePaletteContents
