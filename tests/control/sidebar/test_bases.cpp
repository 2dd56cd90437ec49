// Palette contents bases: the update signal, and one connected model at a time.
#include "SidebarWidgetBase.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FakeModel : public QObject {
    Q_OBJECT
public:
    int flushes = 0;
    Q_INVOKABLE void flush()
    {
        ++flushes;
        emit valueChanged(flushes);
    }
signals:
    void valueChanged(int value);
};

// Records the calls and whether its own signals were blocked during them.
class SwitchingWidget : public SidebarWidgetSwitchingModel {
    Q_OBJECT
public:
    QStringList calls;
    QList<bool> blockedDuringDisconnect;
    int shown = -1;

    void connectToModel(QObject* model) override
    {
        calls << "connect:" + model->objectName();
        connect(static_cast<FakeModel*>(model), &FakeModel::valueChanged, this, [this](int v) { shown = v; });
        connect(this, &SwitchingWidget::userChanged, static_cast<FakeModel*>(model), &FakeModel::flush);
    }
    void disconnectFromModel(QObject* model) override
    {
        calls << "disconnect:" + model->objectName();
        blockedDuringDisconnect << signalsBlocked();
        SidebarWidgetSwitchingModel::disconnectFromModel(model);
    }
signals:
    void userChanged();
};

// A control that acts on every move of the held button, as the chroma key's sampling picture does.
class MovePad : public QWidget {
public:
    using QWidget::QWidget;
    int moves = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            ++moves;
    }
};

} // namespace

TEST(SidebarWidgetBase, UpdateEmitsUpdatedAndKeepsTheIndirectParent)
{
    SidebarWidgetBase w;
    QObject body;
    EXPECT_EQ(w.indirectParent(), nullptr);
    w.setIndirectParent(&body);
    EXPECT_EQ(w.indirectParent(), &body);
    EXPECT_EQ(w.parent(), nullptr); // not a QObject parent
    QSignalSpy updated(&w, &SidebarWidgetBase::updated);
    w.update();
    EXPECT_EQ(updated.size(), 1);
}

TEST(SidebarWidgetSwitchingModel, ConnectsExactlyOneModelAndFlushesIt)
{
    FakeModel a, b;
    a.setObjectName("a");
    b.setObjectName("b");
    SwitchingWidget w;
    w.setModels({&a, &b});
    EXPECT_EQ(w.modelCount(), 2);

    w.setActiveModel(1);
    EXPECT_EQ(w.calls, QStringList({"disconnect:a", "disconnect:b", "connect:b"}));
    EXPECT_EQ(b.flushes, 1);
    EXPECT_EQ(w.shown, 1); // the flush reached the freshly connected widget
    EXPECT_EQ(w.blockedDuringDisconnect, QList<bool>({true, true}));
    EXPECT_FALSE(w.signalsBlocked());

    // Only the active model is connected: a's signals do not reach the widget.
    w.shown = -1;
    emit a.valueChanged(7);
    EXPECT_EQ(w.shown, -1);
    emit w.userChanged();
    EXPECT_EQ(b.flushes, 2);
    EXPECT_EQ(a.flushes, 0);

    // Selecting the active index again reconnects and flushes once more, without doubling up.
    w.calls.clear();
    w.setActiveModel(1);
    EXPECT_EQ(w.calls, QStringList({"disconnect:a", "disconnect:b", "connect:b"}));
    EXPECT_EQ(b.flushes, 3);
    emit w.userChanged();
    EXPECT_EQ(b.flushes, 4);
}

TEST(SidebarWidgetSwitchingModel, OutOfRangeIndicesAndNewListsLeaveNoModelConnected)
{
    FakeModel a, b, c;
    a.setObjectName("a");
    b.setObjectName("b");
    c.setObjectName("c");
    for (int index : {-1, 2, 99}) {
        SwitchingWidget w;
        w.setModels({&a, &b});
        w.setActiveModel(0);
        w.setActiveModel(index);
        w.shown = -1;
        emit a.valueChanged(3);
        emit b.valueChanged(3);
        EXPECT_EQ(w.shown, -1) << index;
        EXPECT_FALSE(w.calls.contains("connect:b")) << index;
    }

    SwitchingWidget w;
    w.setModels({&a, &b});
    w.setActiveModel(0);
    w.setModels({&c});
    EXPECT_TRUE(w.calls.contains("disconnect:a"));
    w.shown = -1;
    emit a.valueChanged(5);
    emit c.valueChanged(5);
    EXPECT_EQ(w.shown, -1);
    EXPECT_EQ(w.modelCount(), 1);
}

// A block without a model of its own binds none of the others and disables the contents until a
// model is connected again.
TEST(SidebarWidgetSwitchingModel, AMissingBlockBindsNoModelUntilOneIsActiveAgain)
{
    FakeModel a, b;
    a.setObjectName("a");
    b.setObjectName("b");
    SwitchingWidget w;
    w.setModels({&a, &b}, {0, 2});
    w.setActiveModel(0);
    EXPECT_EQ(w.activeModel(), 0);
    EXPECT_EQ(w.missingBlock(), -1);

    w.setMissingBlock(1);
    EXPECT_EQ(w.activeModel(), -1);
    EXPECT_EQ(w.missingBlock(), 1);
    EXPECT_FALSE(w.isEnabled());
    emit w.userChanged();
    emit a.valueChanged(9);
    EXPECT_EQ(a.flushes + b.flushes, 1) << "only the first binding flushed";
    EXPECT_NE(w.shown, 9);

    w.setActiveModel(-1);
    EXPECT_EQ(w.missingBlock(), 1) << "connecting nothing ends nothing";
    w.setActiveModel(1);
    EXPECT_EQ(w.activeModel(), 1);
    EXPECT_EQ(w.missingBlock(), -1);
    EXPECT_TRUE(w.isEnabled());
    emit w.userChanged();
    EXPECT_EQ(b.flushes, 2);
}

// The button pressed on a control of one block and still held when another block is bound: the
// rest of that gesture's moves reach no control of the palette; a new press is a new gesture.
TEST(SidebarWidgetSwitchingModel, TheRestOfAGestureHeldAcrossABlockChangeReachesNoControl)
{
    FakeModel a, b;
    SwitchingWidget w;
    auto* pad = new MovePad(&w);
    pad->setGeometry(0, 0, 60, 60);
    w.resize(100, 100);
    w.setModels({&a, &b});
    w.setActiveModel(0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWindow* window = w.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(window, QPoint(20, 10));
    ASSERT_EQ(pad->moves, 1);

    w.setActiveModel(1);
    QTest::mouseMove(window, QPoint(30, 10));
    QTest::mouseMove(window, QPoint(40, 10));
    EXPECT_EQ(pad->moves, 1);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 10));

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(window, QPoint(20, 20));
    EXPECT_EQ(pad->moves, 2);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(20, 20));
}

#include "test_bases.moc"
