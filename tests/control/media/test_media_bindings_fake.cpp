// Bindings of the media pool model and the media sync that fail part-way, against the fake
// library: the first failing call ends the binding, without the pool's setup and without any
// download.
#include "MediaPoolModel.h"
#include "MediaSync.h"
#include "QueueFakes.h"
#include "QueueTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace queuefakes;

TEST(MediaBindingsFake, AFailingStepEndsThePoolModelsBindingWithoutSetup)
{
    queuetest::app("test_control_media_bindings_fake");
    auto owned = std::make_unique<FakeLibrary>();
    FakeLibrary& lib = *owned;
    TransferQueue::GetInstance()->setInterface(&lib.switcher);
    {
        MediaPoolModel model;
        QSignalSpy setup(&model, &MediaPoolModel::setup);
        QSignalSpy valid(&model, &MediaPoolModel::stillValidChanged);
        // The fake switcher offers no media-player iterator.
        lib.switcher.stub("CreateIterator", E_NOINTERFACE);
        model.setInterface(&lib.switcher);
        EXPECT_EQ(setup.size(), 0);
        EXPECT_EQ(valid.size(), 0);
        model.setInterface(nullptr);
        ASSERT_EQ(setup.size(), 1);
        EXPECT_EQ(setup[0], QVariantList({0, 0, 0}));
    }
    TransferQueue::GetInstance()->setInterface(nullptr);
    lib.quiesce();
    keep(std::move(owned));
}

TEST(MediaBindingsFake, AFailingStepLeavesTheMediaSyncIdle)
{
    queuetest::app("test_control_media_bindings_fake");
    auto owned = std::make_unique<FakeLibrary>();
    FakeLibrary& lib = *owned;
    TransferQueue::GetInstance()->setInterface(&lib.switcher);
    {
        lib.pool.clipCount = 5; // GetClip(4) fails
        QStringList queued;
        QObject watch;
        QObject::connect(TransferQueue::GetInstance(),
                         QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), &watch,
                         [&](QSharedPointer<StillTransfer> t) { queued << QString::number(t->index()); });
        MediaSync sync;
        sync.setSwitcher(&lib.switcher);
        EXPECT_TRUE(sync.stillStates().isEmpty());
        EXPECT_TRUE(sync.clipStates().isEmpty());
        EXPECT_TRUE(queued.isEmpty());
        sync.setSwitcher(nullptr);
    }
    TransferQueue::GetInstance()->setInterface(nullptr);
    lib.quiesce();
    keep(std::move(owned));
}
