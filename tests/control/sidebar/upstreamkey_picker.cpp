// The chroma sampling cursor: screen and frame coordinates both ways (the vertical axis points up
// in the frame), clicks and drags as requests only (a drag ends when the picture is hidden or
// disabled), an unusable range, and the size slider that
// shows only the switcher's size while the operator's movement becomes a request on the same scale.
#include "SidebarChromaKeyColourPicker.h"
#include "StyledWidgets.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct MapCase {
    const char* name;
    QMarginsF range;
    QPointF screen;
    QPointF device;
};

class PickerMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(PickerMapping, ClicksMapToFrameCoordinatesAndBack)
{
    const MapCase& c = GetParam();
    ChromaKeyColourPicker picker(c.range);
    picker.setFixedSize(250, 187);
    const QPointF d = picker.screenToDevice(c.screen);
    EXPECT_NEAR(d.x(), c.device.x(), 1e-9);
    EXPECT_NEAR(d.y(), c.device.y(), 1e-9);
    // With a cursor of side 20 the cursor's top-left sits half a side up and left of the point.
    picker.cursorSizeChanged(20.0 / 187);
    const QPointF back = picker.deviceToScreen(d);
    EXPECT_NEAR(back.x() + 10, c.screen.x(), 1e-9);
    EXPECT_NEAR(back.y() + 10, c.screen.y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PickerMapping,
    ::testing::Values(
        MapCase{"centre_4_3", QMarginsF(-4, -3, 4, 3), QPointF(125, 93), QPointF(0, 3 - 6.0 * 93 / 187)},
        MapCase{"top_left_4_3", QMarginsF(-4, -3, 4, 3), QPointF(0, 0), QPointF(-4, 3)},
        MapCase{"bottom_right_4_3", QMarginsF(-4, -3, 4, 3), QPointF(250, 187), QPointF(4, -3)},
        MapCase{"top_left_16_9", QMarginsF(-16, -9, 16, 9), QPointF(0, 0), QPointF(-16, 9)},
        MapCase{"quarter_16_9", QMarginsF(-16, -9, 16, 9), QPointF(62.5, 140.25), QPointF(-8, -4.5)}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

TEST(ChromaPicker, TheCursorMovesOnlyWhenTheModelAnswers)
{
    ChromaKeyColourPicker picker(QMarginsF(-4, -3, 4, 3));
    picker.setFixedSize(250, 187);
    picker.show();
    QSignalSpy asked(&picker, &ChromaKeyColourPicker::userChangedCursorPosition);
    picker.cursorSizeChanged(0.1);
    picker.cursorPositionChanged(0, 0);
    const QRectF cursor = picker.cursorRect();

    // Inside the cursor a press asks for nothing; a drag asks for the pointer's place.
    QTest::mousePress(&picker, Qt::LeftButton, {}, cursor.center().toPoint());
    EXPECT_EQ(asked.size(), 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&picker, &move);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], (QList<QVariant>{-4.0, 3.0}));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(picker.cursorRect(), cursor) << "the picker never moves its own cursor";

    // Outside the cursor a press asks at once.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(249, 186));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_GT(asked[1][0].toDouble(), 3.9);
    EXPECT_LT(asked[1][1].toDouble(), -2.9);
}

// A drag held while the picture is hidden (its palette or page goes) or disabled ends there: the
// rest of the gesture asks for nothing.
TEST(ChromaPicker, ADragHiddenOrDisabledAsksForNothingMore)
{
    const struct {
        const char* what;
        std::function<void(QWidget*)> end, restore;
    } ends[] = {{"hidden", [](QWidget* w) { w->hide(); }, [](QWidget* w) { w->show(); }},
                {"disabled", [](QWidget* w) { w->setEnabled(false); }, [](QWidget* w) { w->setEnabled(true); }}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.what);
        ChromaKeyColourPicker picker(QMarginsF(-4, -3, 4, 3));
        picker.setFixedSize(250, 187);
        picker.show();
        QSignalSpy asked(&picker, &ChromaKeyColourPicker::userChangedCursorPosition);
        auto moveTo = [&](QPointF at) {
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&picker, &move);
        };
        QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(20, 20));
        moveTo(QPointF(30, 30));
        ASSERT_EQ(asked.size(), 2);
        e.end(&picker);
        e.restore(&picker);
        moveTo(QPointF(60, 60));
        moveTo(QPointF(90, 90));
        EXPECT_EQ(asked.size(), 2) << "asked after the drag ended";
    }
}

TEST(ChromaPicker, ARangeWithoutWidthOrHeightMapsNothingAndDrawsNoCursor)
{
    for (const QMarginsF& range : {QMarginsF(2, -3, 2, 3), QMarginsF(-4, 1, 4, 1)}) {
        ChromaKeyColourPicker picker(range);
        picker.setFixedSize(250, 187);
        picker.show();
        QSignalSpy asked(&picker, &ChromaKeyColourPicker::userChangedCursorPosition);
        picker.cursorSizeChanged(0.2);
        picker.cursorPositionChanged(1, 1);
        const QPointF d = picker.screenToDevice(QPointF(100, 100));
        EXPECT_TRUE(std::isfinite(d.x()) && std::isfinite(d.y()));
        EXPECT_TRUE(std::isfinite(picker.cursorRect().x()) && std::isfinite(picker.cursorRect().y()));
        QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(asked.size(), 0);
        const QImage image = picker.grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_NE(image.pixelColor(x, y), QColor(Qt::white)) << "no cursor drawn at " << x << "," << y;
    }
}

TEST(ChromaPicker, ACursorLargerThanTheFieldStaysInside)
{
    ChromaKeyColourPicker picker(QMarginsF(-4, -3, 4, 3));
    picker.setFixedSize(250, 187);
    picker.show();
    picker.cursorSizeChanged(3);
    picker.cursorPositionChanged(4, -3);
    // Side H - 2 = 185, pushed left to x = W - side = 65 and down to y = max(1, ...) = 2.
    const QImage image = picker.grab().toImage();
    const QColor white(Qt::white);
    EXPECT_EQ(image.pixelColor(65, 93).rgb(), white.rgb()) << "left edge";
    EXPECT_NE(image.pixelColor(60, 93).rgb(), white.rgb()) << "nothing left of it";
    EXPECT_EQ(image.pixelColor(150, 2).rgb(), white.rgb()) << "top edge";
    EXPECT_NE(image.pixelColor(150, 93).rgb(), white.rgb()) << "filled, not white, inside";
}

TEST(ChromaPickerSlider, FollowsTheModelAndAsksOnTheSameScale)
{
    SidebarWidgetChromaKeyColourPicker widget(QMarginsF(-4, -3, 4, 3));
    widget.show();
    EXPECT_EQ(widget.picker()->size(), QSize(250, 187));
    StyledSlider* slider = widget.slider();
    widget.videoDimensionsChanged(1920, 1080);
    EXPECT_EQ(slider->maximum(), 9925);

    widget.cursorSizeChanged(0.01);
    EXPECT_EQ(slider->value(), 625);
    widget.cursorSizeChanged(2);
    EXPECT_EQ(slider->value(), 9925);

    widget.cursorSizeChanged(0.3);
    QSignalSpy asked(&widget, &SidebarWidgetChromaKeyColourPicker::userChangedCursorSize);
    slider->setValue(5000); // as the operator's drag does
    ASSERT_EQ(asked.size(), 1);
    EXPECT_DOUBLE_EQ(asked[0][0].toDouble(), 0.5);
    EXPECT_EQ(slider->value(), 3000) << "the handle shows the switcher's size until it answers";
    widget.cursorSizeChanged(asked[0][0].toDouble());
    EXPECT_EQ(slider->value(), 5000) << "the answer leaves the handle where the operator put it";
    EXPECT_EQ(asked.size(), 1) << "an answer asks for nothing";
}

} // namespace
