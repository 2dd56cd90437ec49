// Keeps a top-level window inside the available area of its screen (the work area a window
// manager leaves, in the screen's logical pixels at any scale factor): its frame's top-left
// corner and title on the screen, and a window that may shrink no larger than the area. Where
// the window's size is larger than the area, the window itself lets its content scroll. Main
// thread only.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ScreenFit {

// The available area of the screen the window is on (its own, its parent's, else the one under
// the pointer, else the primary screen); empty without a screen.
QRect availableArea(const QWidget* window);

// The decoration around the window's content: the window manager's, once known, else none (also
// while the manager is still putting its frame round the window and the frame has no size yet).
QMargins frameMargins(const QWidget* window);

// The largest content size whose frame fits the area.
QSize largestContentSize(const QWidget* window);

// Where a frame of `frame` size should go to lie inside `area` as near `wanted` (its top-left
// corner) as it can; along a side where the frame is larger than the area, its top-left corner
// stays where it was put if that is on the area, else it goes to the area's start.
QPoint placeInside(const QRect& area, const QSize& frame, const QPoint& wanted);

// Watches the window from now on: each time it is shown, and when its decoration becomes known,
// its minimum size is `designMinimum` bounded by the area, a resizable window larger than the
// area is made to fit, and the window is moved inside the area. A window of a fixed size larger
// than the area keeps its size, its top-left corner on the area (see placeInside).
void keepInside(QWidget* window, QSize designMinimum = QSize());

// Marks a window of a fixed size whose content scrolls: where the area is smaller than that
// size, keepInside makes the window as large as the area allows, else gives it the size again.
void allowShrinking(QWidget* window);
bool shrinks(const QWidget* window);

// Moves the window to the middle of the area (the frame's top edge no higher than the area's),
// then inside it.
void centre(QWidget* window);

} // namespace ScreenFit
