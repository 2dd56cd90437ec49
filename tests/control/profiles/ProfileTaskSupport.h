// Shared pieces of the task, menu and autosave tests: a fake switcher (product id, video mode,
// recording and streaming state, mode changes reported from another thread), nodes whose walk
// hooks are test functions, a tree that adds such nodes to the root profile, and a runner that
// starts a task and waits for its one end.
#pragma once

#include "FakeInterfaces.h"
#include "ProfileNode.h"
#include "ProfileTask.h"
#include "ProfileTreeGUI.h"
#include "QtTextPrinting.h"
#include "VynSwitcherPrivate.h"
#include "VynSwitcherRecordingAPI.h"
#include "Waits.h"

#include <QAtomicInt>
#include <QSharedPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <ostream>
#include <thread>

inline constexpr uint32_t kMode1080p50 = VynFourCC("10p0");
inline constexpr uint32_t kMode720p50 = VynFourCC("72p0");

class FakeSwitcher {
public:
    explicit FakeSwitcher(uint32_t product = VynFourCC("IXt1"))
    {
        root.answerQuery(IID_IVynSwitcherPrivate, &priv);
        setProduct(product);
        setMode(kMode1080p50);
        root.stub("SuspendStreaming", 0);
        root.stub("AllowStreamingToResume", 0);
        // No down-converted SD and no 3G-SDI output.
        root.stub("GetMethodForDownConvertedSD", E_NOTIMPL);
        root.stub("Get3GSDIOutputLevel", E_NOTIMPL);
    }
    void setProduct(uint32_t product) { priv.stub("GetProductId", 0, {product}); }
    void setMode(uint32_t mode) { root.stub("GetVideoMode", 0, {mode}); }
    // A new mode, reported from another thread as the library does.
    void changeMode(uint32_t mode)
    {
        setMode(mode);
        std::thread([this] { root.notify(VynFourCC("sevd"), 0u); }).join();
    }
    void offerRecording(bool recording)
    {
        record.stub("IsRecording", 0, {recording});
        root.answerQuery(IID_IVynSwitcherRecordAV, &record);
    }
    void offerStreaming(bool streaming)
    {
        stream.stub("IsStreaming", 0, {streaming});
        root.answerQuery(IID_IVynSwitcherStreamRTMP, &stream);
    }

    Fake_IVynSwitcher root;
    Fake_IVynSwitcherPrivate priv;
    Fake_IVynSwitcherRecordAV record;
    Fake_IVynSwitcherStreamRTMP stream;
};

// A node whose hooks are test functions (an empty one answers 0).
class HookNode : public ProfileNode {
public:
    HookNode(const QString& name, const QString& group = QString(), const QString& item = QString())
        : ProfileNode(name, group, item)
    {
    }
    int32_t setUp() override { return onSetUp ? onSetUp(this) : 0; }
    int32_t fromApi(const QString&) override { return onFromApi ? onFromApi(this) : 0; }
    int32_t toApi(const QString&) override { return onToApi ? onToApi(this) : 0; }
    int32_t toXml(const QString&) override { return onToXml ? onToXml(this) : 0; }

    std::function<int32_t(HookNode*)> onSetUp, onFromApi, onToApi, onToXml;
};

// The root profile with test nodes in place of the area nodes.
class HookTree : public ProfileTreeGUI {
public:
    HookTree(IVynSwitcher* switcher, QList<ProfileNode*> nodes) : ProfileTreeGUI(switcher), m_nodes(std::move(nodes)) {}

protected:
    void appendAreas(ProfileNode* root) override
    {
        for (ProfileNode* n : m_nodes)
            root->appendChild(n);
    }

private:
    QList<ProfileNode*> m_nodes;
};

inline QSharedPointer<ProfileTree> hookTree(IVynSwitcher* switcher, QList<ProfileNode*> nodes)
{
    QSharedPointer<ProfileTree> tree(new HookTree(switcher, std::move(nodes)));
    tree->setUp();
    return tree;
}

// Waits inside a walk until `released` is set or the task is cancelled (at most 10 s).
inline void holdWalk(ProfileNode* node, std::atomic<bool>& entered, std::atomic<bool>& released)
{
    entered = true;
    QDeadlineTimer deadline(10000);
    while (!released && !node->isCancelling() && !deadline.hasExpired())
        QThread::msleep(1);
}

struct TaskEnd {
    int count = 0;
    bool success = false;
    QSharedPointer<ProfileTree> tree;
    bool fromTaskThread = false;
    QList<float> progress;
    QString error; // the task's error text, once it ended
};

// Connects to the task's end (and progress, when it has one) and starts it.
template <class Task>
void watch(Task* task, TaskEnd& end)
{
    QObject::connect(task, &ProfileTask::ended, task, [&end, task](bool success, QSharedPointer<ProfileTree> tree) {
        ++end.count;
        end.success = success;
        end.tree = tree;
        end.fromTaskThread = QThread::currentThread() == task;
    }, Qt::DirectConnection);
    if constexpr (std::is_same_v<Task, ProfileTaskSaveToFile> || std::is_same_v<Task, ProfileTaskRestoreToApi>)
        QObject::connect(task, &Task::progress, task, [&end](float p) { end.progress << p; }, Qt::DirectConnection);
    task->start();
}

inline bool waitForEnd(ProfileTask* task, const TaskEnd& end, int ms = 10000)
{
    return testsupport::waitUntil([&] { return task->isFinished() && end.count > 0; }, ms);
}

// Marks every node as read from a file (loaded and supported), as a restore expects its tree.
inline void markRead(ProfileNode* node)
{
    node->loadArtificially();
    for (ProfileNode* child : node->getChildren())
        markRead(child);
}
