// A device picture stamped "TEST MODE" in red, for devices that run in their test mode.
#pragma once

#include <QPixmap>

class TestModePixmap : public QPixmap {
public:
    // The third integer has no effect. The font shrinks from 70 points until the text fits the
    // width and height; it stops at 1 point and draws at that size.
    TestModePixmap(QPixmap& picture, int width, int height, int, int baselineOffset);
    ~TestModePixmap();
};
