// Palette contents bases: the update signal, and one connected model at a time.
#include "SidebarWidgetBase.h"

#include <QSignalSpy>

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

#include "test_bases.moc"
