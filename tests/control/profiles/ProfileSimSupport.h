// The shared part of the profile tests against the simulated switcher: running a task to its end,
// saving what a switcher holds, loading and restoring a file, reading a written file with
// xmlstarlet, writing a profile file of some area elements, macro transfers through the library,
// the studio's media pool on a small switcher, a programme change, a clip the switcher cannot
// hand over, and the autosave folder and clock of a case.
#pragma once

#include "APIMacro.h"
#include "MediaTransferQueue.h"
#include "OutsideTool.h"
#include "ProfileAutosave.h"
#include "ProfileClock.h"
#include "ProfileTask.h"
#include "VynCommonQt.h"
#include "VynSwitcherMacroAPI.h"
#include "VynSwitcherTransferAPI.h"
#include "ProfileTaskSupport.h"
#include "Topology.h"
#include "SimSwitcher.h"
#include "TransferCache.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherVideoAPI.h"
#include "Waits.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace profilesim {

// Points the transfer cache and queue at a switcher.
inline void bindTransfers(IVynSwitcher* root)
{
    TransferCache::getInstance()->setSwitcher(root);
    TransferQueue::GetInstance()->setInterface(root);
}

// The studio's video mode, stills and media players on a small switcher: with the studio's clips
// and whole pool, or (`clips` false) with the still pool's items alone.
inline sim::Topology studioPoolOnSmall(bool clips)
{
    const sim::Topology studio = sim::Topology::Studio();
    sim::Topology t = sim::Topology::Small();
    t.videoMode = studio.videoMode;
    t.videoModes = studio.videoModes;
    t.stills = studio.stills;
    t.mediaPlayers = studio.mediaPlayers;
    if (clips) {
        t.clips = studio.clips;
        t.poolItems = studio.poolItems;
        return t;
    }
    for (const sim::SimPoolItem& item : studio.poolItems)
        if (item.kind == 0 && item.store == 0)
            t.poolItems.push_back(item);
    return t;
}

// Puts another input on the programme bus of the first block.
inline bool changeProgram(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    int64_t now = 0;
    if (root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) != S_OK ||
        it->Next(meb.out()) != S_OK || meb->GetProgramInput(&now) != S_OK)
        return false;
    const int64_t input = now == 2 ? 3 : 2;
    return meb->SetProgramInput(input) >= 0 &&
           testsupport::waitUntil([&] { return meb->GetProgramInput(&now) == S_OK && now == input; });
}

// The studio's Sting (clip 2) left valid with its two frames gone, as the switcher reports it
// after its frames were cleared and the clip was then marked valid again; true once the session
// of `root` shows it so.
inline bool breakSting(sim::SimSwitcher& sw, IVynSwitcher* root)
{
    sim::Bytes clear = sim::MakeAtom("CMPC", 12);
    sim::ByteWriter(clear).u8(8, 1);
    sim::Bytes valid = sim::MakeAtom("SMPC", 76);
    sim::ByteWriter(valid).u8(8, 3).u8(9, 1).text(10, 64, "Sting").u16(74, 2);
    COMPtr<IVynSwitcherMediaPool> pool;
    COMPtr<IVynSwitcherClip> sting;
    if (!sw.RunCommand(clear) || !sw.RunCommand(valid) || !pool.queryFrom(root, IID_IVynSwitcherMediaPool) ||
        pool->GetClip(1, sting.out()) != S_OK)
        return false;
    return testsupport::waitUntil([&] {
        bool clip = false, frame = true;
        uint32_t count = 0;
        return sting->IsValid(&clip) == S_OK && clip && sting->GetFrameCount(&count) == S_OK && count == 2 &&
               sting->IsFrameValid(0, &frame) == S_OK && !frame;
    });
}

// Starts the task, waits for its end (at most `ms`) and deletes it; the failures and skipped
// areas it reported when asked for.
template <class Task>
bool run(Task* task, TaskEnd& end, QStringList* failures = nullptr, QStringList* skipped = nullptr, int ms = 20000)
{
    watch(task, end);
    const bool ended = waitForEnd(task, end, ms);
    end.error = task->errorText();
    if (failures)
        *failures = task->failures();
    if (skipped)
        *skipped = task->skipped();
    delete task;
    return ended;
}

// Reads what the switcher holds and saves it into `path`.
inline bool saveFrom(IVynSwitcher* root, const QString& path, int ms = 20000)
{
    TaskEnd read, saved;
    if (!run(new ProfileTaskLoadFromApi(QString(), root), read, nullptr, nullptr, ms) || !read.success)
        return false;
    return run(new ProfileTaskSaveToFile(read.tree, path, root), saved, nullptr, nullptr, ms) && saved.success;
}

// Loads `path` and restores it; false when either task did not end (or the load failed). `error`
// takes the restore's error text.
inline bool restoreTo(IVynSwitcher* root, const QString& path, QStringList& failures, bool& success,
                      QStringList* skipped = nullptr, int ms = 20000, QList<float>* progress = nullptr,
                      QString* error = nullptr)
{
    TaskEnd loaded, restored;
    if (!run(new ProfileTaskLoadFromFile(path, root), loaded, nullptr, nullptr, ms) || !loaded.success)
        return false;
    if (!run(new ProfileTaskRestoreToApi(loaded.tree, path, root), restored, &failures, skipped, ms))
        return false;
    success = restored.success;
    if (error)
        *error = restored.error;
    if (progress)
        *progress = restored.progress;
    return true;
}

// Restores `path` to `root` and checks what the restore named: nothing, and success, when `named`
// is null; else a failure whose list holds `named`. False when the restore did not run.
inline bool restoreNaming(IVynSwitcher* root, const QString& path, const char* named)
{
    QStringList failures;
    bool success = true;
    if (!restoreTo(root, path, failures, success))
        return false;
    const QString all = failures.join('\n');
    if (!named) {
        EXPECT_TRUE(success) << all.toStdString();
        EXPECT_TRUE(failures.isEmpty()) << all.toStdString();
    } else {
        EXPECT_FALSE(success);
        EXPECT_TRUE(all.contains(QLatin1String(named))) << named << " in\n" << all.toStdString();
    }
    return true;
}

// The autosave folder, emptied, with the profile clock reading `*now` until endAutosaveFolder;
// an empty text, with nothing removed, unless the folder lies in the test's own documents.
inline QString beginAutosaveFolder(const QDateTime* now)
{
    const QString base = ProfileAutosaveTask::basePath();
    if (!base.startsWith(qEnvironmentVariable("IXOR_TEST_DOCUMENTS")))
        return QString();
    QDir(base).removeRecursively();
    ProfileClock::setSourceForTesting([now] { return *now; });
    return base;
}

inline void endAutosaveFolder(const QString& base)
{
    ProfileClock::setSourceForTesting({});
    if (!base.isEmpty())
        QDir(base).removeRecursively();
}

// The autosave's pass has ended (one that waits for the cameras first is not over either).
inline bool autosavePassEnded(ProfileAutosave& autosave, int ms = 60000)
{
    return testsupport::waitUntil([&] { return !autosave.isWaitingForState() && !autosave.isPassRunning(); }, ms);
}

// An autosave whose passes run only when the test begins them, never on its period's timer, and
// whose pass threads have all ended when it is destroyed, so none runs into the next case.
class TestAutosave : public ProfileAutosave {
public:
    TestAutosave() { setPeriodForTesting(std::numeric_limits<int>::max()); }
    ~TestAutosave() override
    {
        setSwitcher(nullptr);
        testsupport::waitUntil([this] { return livePasses() == 0; }, 120000);
    }
};

// xmlstarlet's value of `expr` in the file (it exits 1 when there is none); a run that ended
// otherwise fails the test, saying why, and gives "<xmlstarlet failed>".
inline QString xsel(const QString& path, const QString& expr)
{
    const outsidetool::Result r = outsidetool::run(
        QStringLiteral("xmlstarlet"), {QStringLiteral("sel"), QStringLiteral("-t"), QStringLiteral("-v"), expr, path},
        outsidetool::within(10000));
    if (r.end != outsidetool::Result::End::Exited || (r.exitCode != 0 && r.exitCode != 1)) {
        ADD_FAILURE() << r.why;
        return QStringLiteral("<xmlstarlet failed>");
    }
    return QString::fromUtf8(r.out).trimmed();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The same inside a test: a file that cannot be written fails it.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(writeBytes(path, bytes)) << path.toStdString();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A profile of these area elements.
inline QByteArray profile(const QByteArray& areas)
{
    return "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n" + areas + "\n</Profile>\n";
}

// One macro transfer through the library, waited for on the pool's notification; an upload also
// waits until the pool shows the slot filled with its name and description.
class MacroTransfers {
public:
    explicit MacroTransfers(IVynSwitcherMacroPool* pool) : m_pool(pool), m_callback(pool)
    {
        QObject::connect(&m_callback, &APIMacroPoolCallback::notify, &m_callback,
                         [this](uint32_t event, uint32_t, COMPtr<IVynSwitcherTransferMacro> t) {
                             QMutexLocker lock(&m_mutex);
                             if (t && t == m_transfer) {
                                 m_event = event;
                                 m_condition.wakeAll();
                             }
                         },
                         Qt::DirectConnection);
    }

    bool upload(uint32_t slot, const QString& name, const QString& description, const std::vector<unsigned char>& bytes)
    {
        COMPtr<IVynSwitcherMacro> macro;
        void* block = nullptr;
        if (m_pool->CreateMacro(uint32_t(bytes.size()), macro.out()) != S_OK || macro->GetBytes(&block) != S_OK)
            return false;
        if (!bytes.empty())
            std::memcpy(block, bytes.data(), bytes.size());
        AdaptableString n(name), d(description);
        {
            QMutexLocker lock(&m_mutex);
            m_event = 0;
            if (m_pool->Upload(slot, n, d, macro.get(), m_transfer.out()) != S_OK || !waitDone())
                return false;
        }
        // The switcher reports the filled slot after the transfer's end: until the pool shows it,
        // a read of the pool would still miss the macro.
        return testsupport::waitUntil(
            [&] {
                bool valid = false;
                AdaptableString shownName, shownDescription;
                return m_pool->IsValid(slot, &valid) == S_OK && valid && m_pool->GetName(slot, shownName) == S_OK &&
                       QString(shownName) == name && m_pool->GetDescription(slot, shownDescription) == S_OK &&
                       QString(shownDescription) == description;
            },
            60000);
    }

    bool download(uint32_t slot, std::vector<unsigned char>& out)
    {
        QMutexLocker lock(&m_mutex);
        m_event = 0;
        if (m_pool->Download(slot, m_transfer.out()) != S_OK || !waitDone())
            return false;
        COMPtr<IVynSwitcherMacro> macro;
        void* block = nullptr;
        if (m_transfer->GetMacro(macro.out()) != S_OK || macro->GetBytes(&block) != S_OK)
            return false;
        const auto* b = static_cast<const unsigned char*>(block);
        out.assign(b, b + macro->GetSize());
        return true;
    }

private:
    bool waitDone()
    {
        QDeadlineTimer deadline(20000);
        while (m_event == 0 && !deadline.hasExpired())
            m_condition.wait(&m_mutex, deadline);
        return m_event == VynFourCC("mats");
    }

    IVynSwitcherMacroPool* m_pool;
    APIMacroPoolCallback m_callback;
    QMutex m_mutex;
    QWaitCondition m_condition;
    COMPtr<IVynSwitcherTransferMacro> m_transfer;
    uint32_t m_event = 0;
};

} // namespace profilesim
