// Builders of the video palettes' contents for their palette items: each creates the models over
// the switcher's objects (children of `owner`, the palette item), hands them to a new contents
// widget and flushes them. Null when the switcher has none of those objects.
#pragma once

#include "VynSwitcherAPI.h"

class QObject;
class QWidget;

namespace VideoPaletteContents {

// One model per input that is a colour generator, numbered in input order.
QWidget* colourGenerators(IVynSwitcher* switcher, QObject* owner);
// One section per downstream keyer, in keyer order.
QWidget* downstreamKeys(IVynSwitcher* switcher, QObject* owner);
// One model per mix-effect block; the item selects the shown block (setActiveModel flushes it).
QWidget* fadeToBlack(IVynSwitcher* switcher, QObject* owner);
// The compositor's palette; `number` is 0 for a switcher's only compositor, else 1, 2, ...
QWidget* tessara(IVynSwitcher* switcher, IVynSwitcherInputTessara* compositor, int number, QObject* owner);
// One block per media player, paired in order with the inputs of port type "mpfl".
QWidget* mediaPlayers(IVynSwitcher* switcher, QObject* owner);

} // namespace VideoPaletteContents
