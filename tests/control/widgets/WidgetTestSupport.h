#pragma once

#include "QtTextPrinting.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <ostream>

// The device pixel ratio the tests run at (1 or 2).
int testRatio();

// True when the two colours have the same components, alpha included.
inline bool sameRgba(QRgb a, const QColor& b) { return a == b.rgba(); }

// Readable QString values in test failures.
