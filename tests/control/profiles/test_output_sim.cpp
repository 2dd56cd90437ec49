// "Output" against the simulated switcher on recording models: what a save writes (one table of
// xmlstarlet expressions, the ISO attribute only where the recorder has it, no branch without a
// recorder), credentials and bitrate pairs sent in one call each or not at all, low latency off
// when the profile lacks it, and no secret in any log with every logging category on.
#include "COMPtr.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTreeGUI.h"
#include "SimSession.h"
#include "VynCommonQt.h"
#include "VynProducts.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherRecordingAPI.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace profilesim;

namespace {

// Changes only the model of the T0(4) topology; whether the model lists ISO recording is what
// separates the two recorders. The tests use T0(4) without this change as the switcher that has no
// recorder.
sim::Topology recorder(bool iso)
{
    sim::Topology t = sim::Topology::T0(4);
    t.model = iso ? VynProducts::kISORecordingModels[0] : VynProducts::kRecordingModels[0];
    return t;
}

// The result of the query is not looked at here. A caller has to test the returned pointer before
// using it, as setSecrets does.
COMPtr<IVynSwitcherStreamRTMP> streamOf(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherStreamRTMP> s;
    s.queryFrom(root, IID_IVynSwitcherStreamRTMP);
    return s;
}

// Two tests share these values: one expects them in the saved file, the other searches every log
// line for them as substrings. They must stay unusual enough that no ordinary message contains
// them by chance.
const char kKey[] = "k3y-live-0042";
const char kUser[] = "operator-x";
const char kPassword[] = "pa55-w0rd";

// Sets the stream's key, credentials and video bitrates and waits until the library reports them
// (each comes back in a report of its own).
bool setSecrets(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherStreamRTMP> s = streamOf(root);
    if (!s)
        return false;
    AdaptableString key{QString::fromLatin1(kKey)}, user{QString::fromLatin1(kUser)},
        password{QString::fromLatin1(kPassword)};
    // Only codes below zero count as failures, so another success code than S_OK passes. The chain
    // stops at the first setter that fails, and the later ones are then not sent.
    if (s->SetKey(key) < 0 || s->SetAuthentication(user, password) < 0 || s->SetVideoBitrates(2000000, 4000000) < 0)
        return false;
    // The setters return before the library reports the new values, so a save started right after
    // them could still read the old ones. All reports have to match in the same poll.
    return testsupport::waitUntil([&] {
        AdaptableString k, u, p;
        uint32_t low = 0, high = 0;
        return s->GetKey(k) == S_OK && QString(k) == QLatin1String(kKey) && s->GetAuthentication(u, p) == S_OK &&
               QString(p) == QLatin1String(kPassword) && s->GetVideoBitrates(&low, &high) == S_OK &&
               low == 2000000 && high == 4000000;
    });
}

// Each test gets a fixture of its own, and with it a fresh directory that is removed at the end.
// Files live on between the sessions of one test but not between tests.
class OutputSim : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// `topology` names the kind of switcher whose file the row looks at, and `expected` is compared as
// text, which is why counts are written as strings.
struct SaveRow {
    const char* topology;
    const char* expr;
    const char* expected;
};

TEST_F(OutputSim, SaveWritesTheStreamAndTheRecorderAndLeavesOutWhatTheSwitcherLacks)
{
    // Positions such as @*[3] pin the order in which attributes and elements are written, not just
    // their presence. The Record counts belong together: three attributes with ISO, two without,
    // and the plain row for recordAllISOInputs shows which one is gone.
    const SaveRow rows[] = {
        {"iso", "name(/Profile/Output/*[1])", "LiveStream"},
        {"iso", "name(/Profile/Output/*[2])", "Record"},
        {"iso", "/Profile/Output/LiveStream/@key", kKey},
        {"iso", "name(/Profile/Output/LiveStream/@*[3])", "key"},
        {"iso", "name(/Profile/Output/LiveStream/@*[4])", "lowLatency"},
        {"iso", "/Profile/Output/LiveStream/Credentials/@username", kUser},
        {"iso", "/Profile/Output/LiveStream/Credentials/@password", kPassword},
        {"iso", "name(/Profile/Output/LiveStream/*[2])", "bitrate"},
        {"iso", "/Profile/Output/LiveStream/bitrate/@low", "2000000"},
        {"iso", "/Profile/Output/LiveStream/bitrate/@high", "4000000"},
        {"iso", "name(/Profile/Output/LiveStream/*[3])", "audioBitrate"},
        {"iso", "count(/Profile/Output/LiveStream/audioBitrate/@*)", "2"},
        {"iso", "count(/Profile/Output/Record/@*)", "3"},
        {"iso", "name(/Profile/Output/Record/@*[3])", "recordAllISOInputs"},
        {"plain", "count(/Profile/Output/Record/@*)", "2"},
        {"plain", "count(/Profile/Output/Record/@recordAllISOInputs)", "0"},
        {"none", "count(/Profile/Output)", "0"},
    };
    for (const char* kind : {"iso", "plain", "none"}) {
        const std::string k = kind;
        testsupport::SimSession a(k == "none" ? sim::Topology::T0(4) : recorder(k == "iso"));
        ASSERT_TRUE(a.ok()) << a.error();
        // The switcher without a recorder is saved as it starts; its only row expects no Output
        // element at all.
        if (k != "none")
            ASSERT_TRUE(setSecrets(a.root()));
        const QString path = dir.filePath(QString::fromStdString(k) + QStringLiteral(".xml"));
        ASSERT_TRUE(saveFrom(a.root(), path));
        for (const SaveRow& row : rows)
            if (k == row.topology)
                EXPECT_EQ(xsel(path, QString::fromLatin1(row.expr)).toStdString(), std::string(row.expected))
                    << kind << " " << row.expr;
    }
}

// `success` says whether the row's own pair is free of failure reports, not whether the whole
// restore succeeded. `count` is exact, so a pair sent in two calls fails as well as one that is
// not sent.
struct RestoreRow {
    const char* what;
    QByteArray liveStream;
    bool success;
    const char* code;   // the message to look at
    size_t count;       // how many of it arrive
};

TEST_F(OutputSim, PairsGoInOneCallOrNotAtAllAndAMissingLowLatencyTurnsItOff)
{
    // Half a pair must be reported and must send nothing: a lone high bitrate of 5 gives a failure
    // and no CRSS. The empty LiveStream is the opposite case, where the absent attribute still
    // causes one SLow message.
    const RestoreRow rows[] = {
        {"credentials together", "<LiveStream><Credentials username=\"u\" password=\"p\"/></LiveStream>", true, "SAth", 1},
        {"only a user name", "<LiveStream><Credentials username=\"u\"/></LiveStream>", false, "SAth", 0},
        {"only the high bitrate", "<LiveStream><bitrate high=\"5\"/></LiveStream>", false, "CRSS", 0},
        {"both video bitrates", "<LiveStream><bitrate low=\"5\" high=\"6\"/></LiveStream>", true, "CRSS", 1},
        {"audio bitrates alone", "<LiveStream><audioBitrate low=\"96000\" high=\"128000\"/></LiveStream>", true, "STAB", 1},
        {"no low latency", "<LiveStream/>", true, "SLow", 1},
    };
    testsupport::SimSession b(recorder(false));
    ASSERT_TRUE(b.ok()) << b.error();
    for (const RestoreRow& row : rows) {
        const QString path = dir.filePath(QStringLiteral("output.xml"));
        // Only the branch: the other properties of LiveStream are missing and fail, which is not
        // what is looked at here, so each row checks its own message.
        writeFile(path, profile("<Output>" + row.liveStream + "</Output>"));
        // All rows share one session, so the messages of the row before have to be dropped before
        // the restore starts, or they would be counted again here.
        b.sim().ClearRecording();
        QStringList failures;
        bool success = false;
        ASSERT_TRUE(restoreTo(b.root(), path, failures, success)) << row.what;
        const bool ownFailure = failures.join('\n').contains(QStringLiteral("Credentials")) ||
                                failures.join('\n').contains(QStringLiteral("bitrate"));
        // For the lone user name the report mentions Credentials, so ownFailure is true and its
        // negation equals the row's false.
        EXPECT_EQ(!ownFailure, row.success) << row.what << ": " << failures.join('\n').toStdString();
        // Waits until the simulator has received what was sent. Without this, a row that expects
        // no message could pass only because the message was still on its way.
        ASSERT_TRUE(b.commandsArrived());
        const std::vector<sim::RecordedAtom> sent = b.sim().atoms(sim::CodeFromText(row.code));
        EXPECT_EQ(sent.size(), row.count) << row.what;
        // A failed EXPECT does not end the test, so the list has to be checked for being empty
        // before its first message is read.
        if (std::string(row.code) == "SLow" && !sent.empty())
            EXPECT_EQ(sim::Get8(sent[0].bytes, 8), 0) << row.what;
        if (std::string(row.code) == "CRSS" && !sent.empty()) {
            EXPECT_EQ(sim::Get8(sent[0].bytes, 8), 8) << row.what;
            // One message carries both halves of the pair, the low bitrate 5 at offset 1100 and
            // the high one 6 at 1104.
            EXPECT_EQ(sim::Get32(sent[0].bytes, 1100), 5u) << row.what;
            EXPECT_EQ(sim::Get32(sent[0].bytes, 1104), 6u) << row.what;
        }
    }
}

// The same document goes to an ISO recorder, a plain recorder and a switcher without one. What the
// switcher lacks must be passed over without a failure, so success is expected all three times.
TEST_F(OutputSim, TheIsoAttributeIsNotRestoredWhereTheRecorderLacksItAndNoBranchWithoutARecorder)
{
    const QByteArray record = profile("<Output><Record filename=\"Show\" recordInAllCameras=\"True\" "
                                      "recordAllISOInputs=\"True\"/></Output>");
    for (bool iso : {true, false}) {
        testsupport::SimSession b(recorder(iso));
        ASSERT_TRUE(b.ok()) << b.error();
        const QString path = dir.filePath(QStringLiteral("record.xml"));
        writeFile(path, record);
        b.sim().ClearRecording();
        QStringList failures;
        bool success = false;
        ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
        EXPECT_TRUE(success) << iso << failures.join('\n').toStdString();
        ASSERT_TRUE(b.commandsArrived());
        EXPECT_EQ(b.sim().atomCount(sim::FourCC("ISOi")), iso ? 1u : 0u);
        // The rest of the Record branch has to go out on both models. This shows that the missing
        // ISOi on the plain one is not the result of a skipped branch.
        EXPECT_GE(b.sim().atomCount(sim::FourCC("CRMS")), 1u);
    }
    testsupport::SimSession none(sim::Topology::T0(4));
    ASSERT_TRUE(none.ok()) << none.error();
    // This is the file the loop above wrote; the directory still holds it, so it is not written
    // again.
    const QString path = dir.filePath(QStringLiteral("record.xml"));
    none.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(none.root(), path, failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    ASSERT_TRUE(none.commandsArrived());
    EXPECT_EQ(none.sim().atomCount(sim::FourCC("CRMS")), 0u);
}

// Qt may call the message handler from any thread, so gLog and the list behind it are reached
// under this lock. A null gLog means messages are dropped.
QMutex gLogLock;
QStringList* gLog = nullptr;

// Puts the category in front of the text, so the search covers both. The category pointer can be
// null and is then taken as empty.
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&gLogLock);
    if (gLog)
        gLog->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

TEST_F(OutputSim, NoSecretReachesAnyLogWithEveryCategoryOn)
{
    QStringList log;
    {
        QMutexLocker lock(&gLogLock);
        gLog = &log;
    }
    // Set before the sessions exist, so that what they log while connecting is searched too.
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    {
        // Both sessions end with this inner block, while keepMessage is still installed, so
        // messages logged during their shutdown are kept as well.
        testsupport::SimSession a(recorder(true));
        testsupport::SimSession b(recorder(true));
        ASSERT_TRUE(a.ok() && b.ok());
        ASSERT_TRUE(setSecrets(a.root()));
        const QString path = dir.filePath(QStringLiteral("secrets.xml"));
        ASSERT_TRUE(saveFrom(a.root(), path));
        QStringList failures;
        bool success = false;
        ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
        // The bare switcher's blocks lack some inputs; the branch itself restores cleanly.
        for (const char* node : {"LiveStream", "Credentials", "bitrate", "Record"})
            EXPECT_FALSE(failures.join('\n').contains(QLatin1String(node))) << failures.join('\n').toStdString();
        // Failure texts are shown to the user, so they are searched for secrets like log lines.
        for (const QString& f : failures)
            log.append(f);
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // Held to the end of the test: no thread still inside keepMessage can append while the list is
    // being read.
    QMutexLocker lock(&gLogLock);
    gLog = nullptr;
    for (const QString& line : log)
        for (const char* secret : {kKey, kUser, kPassword})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

} // namespace
