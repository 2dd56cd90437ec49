// The recording and streaming wrappers bound to a real root, loaded at run time and connected to
// the simulated switcher's recorder and streamer; queued signals by their text signatures, and
// no credential in anything the program, the library or Qt writes.
#include "APIRecordAV.h"
#include "APIStreamRTMP.h"
#include "InitialState.h"
#include "RecordStreamAnswers.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "StderrCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {


// Takes the recorder and streamer wrappers end to end: the test starts the simulator, connects a
// root, queries both interfaces, wraps them and connects their signals by text to a Receiver. A
// command goes out through a wrapper, the simulator's answer comes back as a signal, and the
// Receiver's slots append it to vectors that waitUntil polls. Meanwhile a Qt message handler and a
// stderr capture collect the written text, which is searched for the key and the password at the
// end. The wrappers live in an inner scope, so they are gone before the interfaces are released
// and the simulator stops.
class Receiver : public QObject {
    Q_OBJECT
public slots:
    void onStatus(VynSwitcherRecordAVState state, VynSwitcherRecordAVError) { recordStates.push_back(state); }
    void onArrived(VynSwitcherRecordDiskId id) { arrived.push_back(id); }
    void onRemoved(VynSwitcherRecordDiskId id) { removed.push_back(id); }
    void onWorkingSet(uint32_t slot, VynSwitcherRecordDiskId id) { workingSet.push_back({slot, id}); }
    void onDiskName(VynSwitcherRecordDiskId, QString name) { diskNames.push_back(name); }
    void onStreamStatus(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError) { streamStates.push_back(state); }
    void onKey(QString key) { keys.push_back(key); }
    // Joins both values into one string, so a single comparison covers the pair: "operator" and
    // the password arrive as "operator/" followed by the password.
    void onAccount(QString user, QString password) { accounts.push_back(user + "/" + password); }

public:
    std::vector<uint32_t> recordStates, arrived, removed, streamStates;
    std::vector<std::pair<uint32_t, uint32_t>> workingSet;
    std::vector<QString> diskNames, keys, accounts;
};

// A Qt message handler is a plain function with no user data, so it reaches the test's local
// vector through this pointer. The pointer is set before the handler is installed and cleared
// after the previous one is back.
std::vector<std::string>* gQtLog = nullptr;
void captureQt(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (gQtLog)
        gQtLog->push_back(message.toStdString());
}

void registerTypes()
{
    // Each alias becomes another name for uint32_t, so Qt can resolve the type names used in the
    // text signatures when it copies arguments for queued delivery.
    for (const char* name : {"uint32_t", "VynSwitcherRecordAVState", "VynSwitcherRecordAVError", "VynSwitcherRecordDiskId",
                             "VynSwitcherRecordDiskStatus", "VynSwitcherStreamRTMPState", "VynSwitcherStreamRTMPError"})
        qRegisterMetaType<uint32_t>(name);
}

TEST(RecordingOnSimulator, RecorderDisksAndStreamerThroughTheWrappers)
{
    ensureApplication();
    registerTypes();
    const std::string key = "live_9x7Qp-private";
    const std::string password = "s3cr3t-Pa55";
    std::vector<std::string> qtLog;
    gQtLog = &qtLog;
    // Switches on the debug categories too; otherwise a credential written only at that level
    // would not reach the capture.
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    QtMessageHandler previous = qInstallMessageHandler(captureQt);
    testsupport::StderrCapture err;

    sim::Topology topology = sim::Topology::T0(4);
    topology.model = 19;
    sim::SimSwitcher s(topology);
    ASSERT_TRUE(s.Start()) << s.error();
    sim::SimRecordStreamAnswers answers(s, topology);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;
    s.SendAtoms(sim::BuildRecordStreamState(topology)); // in case the dump left them out

    IVynSwitcherRecordAV* recorder = nullptr;
    IVynSwitcherStreamRTMP* streamer = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherRecordAV, reinterpret_cast<LPVOID*>(&recorder)), S_OK);
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&streamer)), S_OK);
    {
        APIRecordAV wr(recorder);
        APIStreamRTMP ws(streamer);
        Receiver r;
        // Text signatures are matched at run time, so a misspelt type only shows as a failed
        // connection. That is why each connect is asserted.
        ASSERT_TRUE(QObject::connect(&wr, SIGNAL(recordingStatusChanged(VynSwitcherRecordAVState, VynSwitcherRecordAVError)),
                                     &r, SLOT(onStatus(VynSwitcherRecordAVState, VynSwitcherRecordAVError))));
        ASSERT_TRUE(QObject::connect(&wr, SIGNAL(diskArrived(VynSwitcherRecordDiskId)), &r,
                                     SLOT(onArrived(VynSwitcherRecordDiskId))));
        ASSERT_TRUE(QObject::connect(&wr, SIGNAL(diskRemoved(VynSwitcherRecordDiskId)), &r,
                                     SLOT(onRemoved(VynSwitcherRecordDiskId))));
        ASSERT_TRUE(QObject::connect(&wr, SIGNAL(workingSetChanged(uint32_t, VynSwitcherRecordDiskId)), &r,
                                     SLOT(onWorkingSet(uint32_t, VynSwitcherRecordDiskId))));
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(streamingStatusChanged(VynSwitcherStreamRTMPState, VynSwitcherStreamRTMPError)),
                                     &r, SLOT(onStreamStatus(VynSwitcherStreamRTMPState, VynSwitcherStreamRTMPError))));
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(streamingKeyChanged(QString)), &r, SLOT(onKey(QString))));
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(streamingAuthenticationChanged(QString, QString)), &r,
                                     SLOT(onAccount(QString, QString))));
        // Slot 1 is the second slot. Reading disk 2 there shows that the state just sent has
        // arrived, so the replay below has settled values to report.
        ASSERT_TRUE(waitUntil([&] {
            uint32_t d = 0;
            return wr.getWorkingSetDisk(1, d) && d == 2;
        }));

        // The replay gives the status first, directly.
        wr.flush();
        ASSERT_FALSE(r.recordStates.empty());
        EXPECT_EQ(r.recordStates[0], VynFourCC("rasi"));
        EXPECT_EQ(r.workingSet, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}}));
        EXPECT_FALSE(wr.isRecording());
        // Emptied so that the next wait ends on a status caused by record(true) and not on the
        // replayed one.
        r.recordStates.clear();

        ASSERT_TRUE(wr.record(true));
        ASSERT_TRUE(waitUntil([&] { return !r.recordStates.empty(); }));
        EXPECT_EQ(r.recordStates.back(), VynFourCC("rasr"));
        EXPECT_TRUE(wr.isRecording());
        EXPECT_FALSE(wr.setFilename("Refused while recording"));
        ASSERT_TRUE(wr.record(false));
        // Polls the wrapper and not the vector, which already holds the status from the start.
        ASSERT_TRUE(waitUntil([&] { return !wr.isRecording(); }));

        // A disk arrives: its own wrapper follows it; then it leaves.
        answers.AddDisk({7, "Card A", 500, 0x0001});
        ASSERT_TRUE(waitUntil([&] { return !r.arrived.empty(); }));
        EXPECT_EQ(r.arrived[0], 7u);
        IVynSwitcherRecordDiskIterator* it = nullptr;
        ASSERT_EQ(recorder->CreateIterator(IID_IVynSwitcherRecordDiskIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
        IVynSwitcherRecordDisk* disk = nullptr;
        ASSERT_EQ(it->GetById(7, &disk), S_OK);
        it->Release();
        {
            APIRecordDisk wd(disk);
            ASSERT_TRUE(QObject::connect(&wd, SIGNAL(nameChanged(VynSwitcherRecordDiskId, QString)), &r,
                                         SLOT(onDiskName(VynSwitcherRecordDiskId, QString))));
            // The same id with another name is a change to disk 7, not an arrival. No flush ran on
            // this wrapper, so the first name recorded is "Card B" and not "Card A".
            answers.AddDisk({7, "Card B", 400, 0x0001});
            ASSERT_TRUE(waitUntil([&] { return !r.diskNames.empty(); }));
            EXPECT_EQ(r.diskNames[0], "Card B");
            QString name;
            ASSERT_TRUE(wd.getVolumeName(name));
            EXPECT_EQ(name, "Card B");
        }
        disk->Release();
        answers.RemoveDisk(7);
        ASSERT_TRUE(waitUntil([&] { return !r.removed.empty(); }));
        EXPECT_EQ(r.removed[0], 7u);

        // The streamer's secrets reach the switcher and come back in the signals.
        ASSERT_FALSE(ws.isStreaming());
        ASSERT_TRUE(ws.setUrl("rtmp://live.example/app"));
        ASSERT_TRUE(ws.setKey(QString::fromStdString(key)));
        ASSERT_TRUE(ws.setAuthentication("operator", QString::fromStdString(password)));
        ASSERT_TRUE(waitUntil([&] { return !r.keys.empty() && !r.accounts.empty(); }));
        EXPECT_EQ(r.keys.back().toStdString(), key);
        EXPECT_EQ(r.accounts.back().toStdString(), "operator/" + password);
        // Replays the key and the account once more while the captures are running, so this path
        // is covered by the search below.
        ws.flush();
        ASSERT_TRUE(ws.streamRTMP(true));
        ASSERT_TRUE(waitUntil([&] { return ws.isStreaming(); }));
        EXPECT_FALSE(ws.setKey("too late"));
        ASSERT_TRUE(ws.streamRTMP(false));
        ASSERT_TRUE(waitUntil([&] { return !ws.isStreaming(); }));
        // A line known to be logged, so that an empty log can't pass for one without credentials.
        qWarning("capture check");
    }
    recorder->Release();
    streamer->Release();
    root->Release();
    s.Stop();
    // Lets queued work run and write its messages before the captures end.
    QCoreApplication::processEvents();

    const std::string written = err.take();
    // Restored before the assertions, because a failed ASSERT leaves the function and the handler
    // would then write to a vector that no longer exists.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    gQtLog = nullptr;
    ASSERT_FALSE(qtLog.empty());
    for (const std::string& secret : {key, password}) {
        EXPECT_EQ(written.find(secret), std::string::npos) << written;
        for (const std::string& line : qtLog)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

} // namespace

#include "test_record_sim.moc"
