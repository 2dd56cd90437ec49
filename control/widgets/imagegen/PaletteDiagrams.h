// Pictures that show what a palette button selects, for the image generator: the eighteen wipe
// and key patterns, each drawn halfway through its wipe, and the Tessara layout presets, drawn
// from the preset calculation the palette applies.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// The part of `screen` that shows the incoming picture halfway through the wipe with that
// four-character pattern code (rectangle irises and boxes follow the screen's shape, circles
// stay round). False for a code that is not one of the eighteen.
bool wipePatternArea(const QString& pattern, const QRectF& screen, QPainterPath* area);

// Draws the 16:9 picture of layout preset `preset` centred in `frame`: the screen in `screen`
// and every box the preset switches on, placed, sized and cropped as the preset sets it, in
// `box`. False for an index that no preset has.
bool drawLayoutPreset(QPainter& p, int preset, const QRectF& frame, const QColor& screen, const QColor& box);
