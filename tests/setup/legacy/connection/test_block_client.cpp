// The older block-protocol client against the simulated older switcher on loopback, with short
// waits so that time-outs come quickly.
#include "BlockProtocolConnection.h"
#include "LegacySwitcherSim.h"
#include "TestConnection.h"
#include "Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Drives the client over real loopback sockets and judges it from both ends: by its signals and
// state, and by what the simulator received and how many connections it accepted. The fixture
// starts a fresh simulator for each test, and connect() builds a client with signal spies that the
// test then reads. Simulator settings that shape the prelude are made before connect(), those that
// affect a later exchange after it. Nothing arrives unless events are served, so the tests wait
// with waitUntil() or settle() instead of reading results at once.
QCoreApplication& app()
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "test_legacy_blockclient";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class BlockClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sockets and their events need the application object, so it is made before the simulator
        // starts.
        app();
        ASSERT_TRUE(sim.start(0));
    }

    // A client with short waits, connected and through its prelude unless told otherwise.
    std::unique_ptr<BlockProtocolConnection> connect(int reply = 2000, int quiet = 2000, bool untilOpen = true,
                                                     IxorConnection* owner = nullptr)
    {
        auto c = std::make_unique<BlockProtocolConnection>(sim.port(), owner);
        BlockProtocolConnection::Timeouts t;
        t.reply = reply;
        t.quiet = quiet;
        // Short, so a settle() of 150 ms or more is long enough to reveal an unwanted reconnect.
        t.reconnect = 50;
        c->setTimeouts(t);
        // The spies are attached before the connection opens, so no early signal is missed. Each
        // call replaces them, and the counts then belong to the newest client.
        opened = std::make_unique<QSignalSpy>(c.get(), &BlockProtocolConnection::connectionOpened);
        updated = std::make_unique<QSignalSpy>(c.get(), &BlockProtocolConnection::languageUpdated);
        started = std::make_unique<QSignalSpy>(c.get(), &BlockProtocolConnection::languageUpdateStarted);
        c->openConnection("127.0.0.1");
        if (untilOpen) {
            // A fatal ASSERT needs a function returning void, so a time-out here is recorded and
            // the client is still returned.
            EXPECT_TRUE(waitUntil([&] { return opened->count() == 1; }));
        }
        return c;
    }

    // Waits until the client holds no socket and waits for nothing.
    static bool endedForGood(BlockProtocolConnection& c)
    {
        // Both conditions are needed, because a client between two attempts may hold no socket and
        // still be waiting to reconnect.
        return waitUntil([&] {
            return !c.hasSocket() && c.waitingFor() == BlockProtocolConnection::WaitingForNothing;
        });
    }

    SetupSim::LegacySwitcherSim sim;
    std::unique_ptr<QSignalSpy> opened, updated, started;
};

} // namespace

TEST_F(BlockClient, ListsTheLanguagesAndSwitchesOne)
{
    sim.setLanguages("en-us;de-de;ja-jp;", 0);
    sim.setLabel("Bühne Süd");
    // Declared before the client, so the owner is destroyed after the connection that reports to
    // it.
    TestConnection owner(0x6313);
    QSignalSpy ownerStarted(&owner, &IxorConnection::languageUpdateStarted);
    QSignalSpy ownerUpdated(&owner, &IxorConnection::languageUpdated);
    auto c = connect(2000, 2000, true, &owner);
    // A trailing ";" leaves an empty last entry.
    EXPECT_EQ(c->getLanguageList(), (QStringList{"en-us", "de-de", "ja-jp", ""}));
    EXPECT_EQ(c->deviceName(), QString::fromUtf8("Bühne Süd"));
    EXPECT_EQ(c->uniqueId(), "4c4956450000000000000001");
    EXPECT_TRUE(c->preludeHasEnded());
    EXPECT_EQ(opened->count(), 1);

    // Codes are compared exactly; an unknown one sends nothing.
    EXPECT_FALSE(c->setCurrentLanguage("DE-DE"));
    EXPECT_FALSE(c->setCurrentLanguage("fr-fr"));
    EXPECT_EQ(started->count(), 0);

    // ja-jp is the third entry, so the index sent to the device and reported back is 2.
    EXPECT_TRUE(c->setCurrentLanguage("ja-jp"));
    EXPECT_EQ(started->count(), 1);
    EXPECT_EQ(ownerStarted.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return updated->count() == 1; }));
    // The signal's first argument tells whether the change succeeded.
    EXPECT_TRUE(updated->at(0).at(0).toBool());
    EXPECT_EQ(ownerUpdated.count(), 1);
    EXPECT_EQ(sim.currentLanguageIndex(), 2u);
    EXPECT_EQ(c->currentLanguageIndex(), 2u);
    ASSERT_EQ(sim.countReceived("LANGUAGE:"), 1);
    EXPECT_EQ(sim.received().back().lines, (std::vector<std::string>{"Current language index: 2"}));
    EXPECT_FALSE(c->isWaitingForAck());
    EXPECT_EQ(c->waitingFor(), BlockProtocolConnection::WaitingToPing);

    // A later index report with no change pending emits nothing.
    sim.sendRaw("LANGUAGE:\nCurrent language index: 0\n\n");
    ASSERT_TRUE(waitUntil([&] { return c->currentLanguageIndex() == 0; }));
    EXPECT_EQ(updated->count(), 1);
}

TEST_F(BlockClient, AnotherReportedIndexIsAFailedChange)
{
    // The simulator answers with a different index from the one requested, which has to end the
    // change with false, not leave it pending.
    sim.reportedIndexOffset = 1;
    auto c = connect();
    ASSERT_TRUE(c->setCurrentLanguage("en-us"));
    ASSERT_TRUE(waitUntil([&] { return updated->count() == 1; }));
    EXPECT_FALSE(updated->at(0).at(0).toBool());
}

TEST_F(BlockClient, LanguageCannotChangeBeforeThePreludeEnds)
{
    sim.preludeEnd = false;
    // The open signal cannot come without END PRELUDE, so connect() must not wait for it.
    auto c = connect(2000, 2000, false);
    // Once the list is there, the code de-de is known to the client, so the refusal below can only
    // come from the unfinished prelude.
    ASSERT_TRUE(waitUntil([&] { return c->getLanguageList().size() == 3; }));
    EXPECT_FALSE(c->setCurrentLanguage("de-de"));
    EXPECT_EQ(opened->count(), 0);
    // END PRELUDE opens the connection once.
    sim.sendRaw("END PRELUDE:\n\n");
    ASSERT_TRUE(waitUntil([&] { return opened->count() == 1; }));
    EXPECT_TRUE(c->setCurrentLanguage("de-de"));
}

TEST_F(BlockClient, AQuietLineIsPingedAndTheAnswerKeepsItOpen)
{
    auto c = connect(2000, 100);
    // A second ping shows that the first answer started a new quiet period; the single accepted
    // connection shows that the client did not get there by reconnecting.
    ASSERT_TRUE(waitUntil([&] { return sim.countReceived("PING:") >= 2; }));
    EXPECT_TRUE(c->hasSocket());
    EXPECT_TRUE(c->preludeHasEnded());
    EXPECT_EQ(sim.connectionsAccepted(), 1);
}

TEST_F(BlockClient, ANakCountsAsAnAcknowledgement)
{
    auto c = connect();
    // Set only after the connection is open, so the prelude is not affected.
    sim.nakEverything = true;
    ASSERT_TRUE(c->setCurrentLanguage("de-de"));
    EXPECT_TRUE(c->isWaitingForAck());
    ASSERT_TRUE(waitUntil([&] { return !c->isWaitingForAck(); }));
    EXPECT_EQ(c->waitingFor(), BlockProtocolConnection::WaitingToPing);
    EXPECT_TRUE(c->hasSocket());
    // Only the next index report judges the change.
    EXPECT_EQ(updated->count(), 0);
    // The pending change asked for de-de, and index 0 is another language, so this report ends it
    // as failed.
    sim.sendRaw("LANGUAGE:\nCurrent language index: 0\n\n");
    ASSERT_TRUE(waitUntil([&] { return updated->count() == 1; }));
    EXPECT_FALSE(updated->at(0).at(0).toBool());
}

TEST_F(BlockClient, OneChangeWaitsForItsAnswer)
{
    // The long reply time keeps the held answer from running into the time-out during the settle()
    // below.
    auto c = connect(3000);
    sim.holdAnswers = true;
    ASSERT_TRUE(c->setCurrentLanguage("de-de"));
    ASSERT_TRUE(waitUntil([&] { return sim.countReceived("LANGUAGE:") == 1; }));
    settle(100);
    EXPECT_TRUE(c->isWaitingForAck());
    EXPECT_EQ(c->waitingFor(), BlockProtocolConnection::WaitingForAck);
    EXPECT_EQ(updated->count(), 0);
    sim.holdAnswers = false;
    sim.releaseAnswers();
    ASSERT_TRUE(waitUntil([&] { return updated->count() == 1; }));
    EXPECT_TRUE(updated->at(0).at(0).toBool());
    EXPECT_FALSE(c->isWaitingForAck());
}

TEST_F(BlockClient, SilentDevicesEndTheConnectionForGood)
{
    struct Case {
        const char* what;
        bool silentFromStart;
    };
    // The first device never speaks, so the ping goes unanswered; the second completes its prelude
    // and then withholds the acknowledgement of a change.
    for (const Case& k : {Case{"no answer to a ping", true}, Case{"no acknowledgement", false}}) {
        SCOPED_TRACE(k.what);
        // Restarting the simulator drops whatever the previous round left behind.
        sim.stop();
        ASSERT_TRUE(sim.start(0));
        // Counted afresh each round, because the check below compares against this number and not
        // against zero.
        const int before = sim.connectionsAccepted();
        sim.silent = k.silentFromStart;
        sim.holdAnswers = false;
        auto c = connect(150, 100, !k.silentFromStart);
        if (!k.silentFromStart) {
            sim.holdAnswers = true;
            ASSERT_TRUE(c->setCurrentLanguage("de-de"));
        }
        ASSERT_TRUE(endedForGood(*c));
        EXPECT_FALSE(c->preludeHasEnded());
        EXPECT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }));
        // No new attempt follows.
        settle(200);
        // The 200 ms wait is four times the reconnect delay, so another attempt would have been
        // counted by now.
        EXPECT_EQ(sim.connectionsAccepted(), before + 1);
        EXPECT_FALSE(c->setCurrentLanguage("de-de"));
        sim.silent = false;
    }
}

TEST_F(BlockClient, ALineBeyondTheBufferEndsTheConnection)
{
    auto c = connect();
    // With no line feed inside the buffer the client can never complete the line, so it gives the
    // connection up and does not reconnect.
    sim.sendOversizeLine(BlockProtocolConnection::kReceiveBufferSize + 100);
    ASSERT_TRUE(endedForGood(*c));
    EXPECT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }));
    settle(150);
    EXPECT_EQ(sim.connectionsAccepted(), 1);
    // A long line that fits is taken.
    auto d = connect();
    // The line has 21 + 1900 = 1921 characters and no semicolon, so it gives a list with a single
    // entry of 1900.
    sim.sendRaw("LANGUAGE:\nSupported languages: " + std::string(1900, 'x') + "\n\n");
    ASSERT_TRUE(waitUntil([&] { return d->getLanguageList().size() == 1 && d->getLanguageList()[0].size() == 1900; }));
    EXPECT_TRUE(d->hasSocket());
}

TEST_F(BlockClient, ADeviceThatClosesIsConnectedAgain)
{
    auto c = connect();
    sim.dropConnections();
    // The same spy saw the first opening, so a count of 2 means that the client went through the
    // prelude again.
    ASSERT_TRUE(waitUntil([&] { return opened->count() == 2; }));
    EXPECT_EQ(sim.connectionsAccepted(), 2);
    // Ending the connection stops the reconnecting.
    c->terminateConnection();
    ASSERT_TRUE(endedForGood(*c));
    settle(150);
    EXPECT_EQ(sim.connectionsAccepted(), 2);
}

TEST_F(BlockClient, AnOlderOrNewerProtocolIsUsedAllTheSame)
{
    // The version is set before connecting because the device announces it in the prelude; the
    // change must then work as usual.
    sim.setProtocolVersion("2.7");
    auto c = connect();
    EXPECT_TRUE(c->setCurrentLanguage("de-de"));
    ASSERT_TRUE(waitUntil([&] { return updated->count() == 1; }));
}
