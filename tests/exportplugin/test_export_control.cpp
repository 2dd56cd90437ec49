// The command controller: reports reach the main thread one at a time and in order, commands
// without a listener are skipped, teardown and clearing the listener or the export record never
// wait for the main thread, and the switcher client's reports for connects and uploads.
// Written for ThreadSanitizer as well: every hand-off is waited on, nothing is slept.
#include <gtest/gtest.h>

#include "ExportControl.h"
#include "ExportHost.h"
#include "SwitcherTransfer.h"

#include "AllAnswers.h"
#include "InitialState.h"
#include "SimSwitcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The initializer runs before main, so the variable is set before a test body creates a
// controller. The last argument 0 keeps a value that is already in the environment, so another
// library can be chosen from outside.
const bool kLibraryFromBuildTree = setenv("IXOR_API_BUNDLE", IXOR_API_MODULE, 0) == 0;

// Null and unconvertible strings get markers of their own, so a log line tells a missing name,
// "(null)", from an empty one, which leaves nothing after the last space.
std::string Text(CFStringRef s)
{
    if (!s)
        return "(null)";
    // The conversion fails when the UTF-8 form and its terminating zero do not fit into 512 bytes;
    // such a text is logged as "?" and not cut short.
    char buf[512];
    return CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8) ? buf : "?";
}

// Counts the offers and is never set back, so a test that waits for a number must add up the
// reports offered since its start. It is atomic because the tests poll it while the controller's
// worker may be raising it.
struct Listener : ExportControlListener {
    std::atomic<int> waiting{0};
    void uiCommandWaiting() override { waiting++; }
};

// Turns each report into one line of text, so a test compares order, number and arguments in one
// step. The log has no lock: the tests expect reports to run inside doUiCommand and read the log
// on the thread that makes that call.
struct Handler : UICommandHandler {
    std::vector<std::string> log;
    std::function<void()> during; // runs inside every report
    void connectEnded(bool success, unsigned reason, int stillCount, int mediaPlayerCount) override
    {
        // The reason is read as four characters from the highest byte down: 0x63666966 becomes
        // "cfif". Reason 0 would give an empty string here, so it is written as "0" below.
        char r[5] = {char(reason >> 24), char(reason >> 16), char(reason >> 8), char(reason), 0};
        log.push_back("connectEnded " + std::to_string(success) + " " + (reason ? r : "0") + " " +
                      std::to_string(stillCount) + " " + std::to_string(mediaPlayerCount));
        if (during)
            during();
    }
    void uploadEnded(bool success) override
    {
        log.push_back("uploadEnded " + std::to_string(success));
        if (during)
            during();
    }
    void stillChanged(int index, bool valid, CFStringRef name) override
    {
        log.push_back("stillChanged " + std::to_string(index) + " " + std::to_string(valid) + " " + Text(name));
        if (during)
            during();
    }
    void disconnected() override { log.push_back("disconnected"); }
    void errorOccured(CFStringRef title, CFStringRef message) override
    {
        log.push_back("error " + Text(title) + ": " + Text(message));
        if (during)
            during();
    }
};

// Polls without sleeping and gives up the processor between tries. The condition is tested before
// the clock, so it is tried at least once, and it may have effects of its own: Deliver takes the
// reports inside it.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Plays the main thread: takes `n` reports as they are offered.
bool Deliver(ExportControl* c, Listener& l, Handler& h, int n, int ms = 8000)
{
    // Each round notes the length of the log and calls doUiCommand until the log has grown, since
    // a call that finds nothing waiting adds no line. The limit holds for each report and not for
    // the sum: 21 reports may take up to 21 times ms.
    for (int i = 0; i < n; ++i) {
        const size_t before = h.log.size();
        if (!WaitFor([&] {
                c->doUiCommand(&h);
                return h.log.size() > before;
            }, ms))
            return false;
    }
    (void)l;
    return true;
}

// Runs f on another thread; false when it does not return within the deadline.
bool ReturnsWithin(std::function<void()> f, int ms = 3000)
{
    // The explicit launch policy gives f a thread of its own; a deferred call would not start, and
    // wait_for would not answer ready. The future's destructor joins that thread, so f has ended
    // when this function returns, and locals it captured by reference are still there while it
    // runs.
    auto done = std::async(std::launch::async, std::move(f));
    return done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

// EXPECT_NE only records the failure and lets a null pointer through, so each test follows this
// with its own ASSERT_TRUE before it uses the controller.
ExportControl* Make()
{
    ExportControl* c = ExportControl::create(nullptr);
    EXPECT_NE(nullptr, c) << "the API library did not load from " << IXOR_API_MODULE;
    return c;
}

} // namespace

// Queues three reports before taking the first. The handler's hook notes how many offers had been
// made while the first report ran: 1 means the worker held the second back until the first was
// finished.
TEST(ExportControl, ReportsReachTheHandlerInOrderOneAtATime)
{
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->setListener(&l);
    c->reportError(CFSTR("Error"), CFSTR("Größe"));
    c->reportUploadEnd(true);
    c->reportStillChanged(4, true, CFSTR("Logo"));
    int offeredDuringFirst = -1;
    // The hook runs for each of the three reports, and the -1 makes only the first of them store
    // its count.
    h.during = [&] {
        if (offeredDuringFirst < 0)
            offeredDuringFirst = l.waiting.load();
    };
    // The call without a handler must meet a report that is already offered, otherwise it would
    // show nothing about leaving that report in place.
    ASSERT_TRUE(WaitFor([&] { return l.waiting.load() == 1; }));
    // Nothing waiting for another handler: a call without a handler changes nothing.
    c->doUiCommand(nullptr);
    ASSERT_TRUE(Deliver(c, l, h, 3));
    EXPECT_EQ(1, offeredDuringFirst); // the second was not offered while the first ran
    EXPECT_EQ((std::vector<std::string>{"error Error: Größe", "uploadEnded 1", "stillChanged 4 1 Logo"}), h.log);
    // Three reports make three offers; the call with a null handler caused no second offer of the
    // first one.
    EXPECT_EQ(3, l.waiting.load());
    // Without a waiting report the handler is not called and the worker is not woken.
    c->doUiCommand(&h);
    EXPECT_EQ(3u, h.log.size());
    c->setListener(nullptr);
    c->release();
}

// Runs a connect and two reports through a controller without a listener, then sets one and queues
// a single report. The log would hold more than that report if a skipped command had been kept.
TEST(ExportControl, CommandsWithoutAListenerAreSkipped)
{
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->beginConnect(CFSTR("127.0.0.254"));
    c->reportError(CFSTR("Error"), CFSTR("dropped"));
    c->reportConnectEnd(true, 0, 1, 1);
    // The queue must be worked off before the listener is set. A command still waiting at that
    // moment would find a listener and be carried out, and the comparison of the log would then
    // depend on timing.
    ASSERT_TRUE(WaitFor([c] { return c->idle(); }));
    EXPECT_FALSE(c->transfer()->connecting()); // the connect never ran
    // A report queued after the listener is set arrives, and only it.
    c->setListener(&l);
    c->reportUploadEnd(false);
    ASSERT_TRUE(Deliver(c, l, h, 1));
    EXPECT_EQ((std::vector<std::string>{"uploadEnded 0"}), h.log);
    c->setListener(nullptr);
    c->release();
}

// The first report is offered and left untaken, which holds the worker while a connect and two
// more reports queue up behind it. Release has to end in that state although nobody calls
// doUiCommand.
TEST(ExportControl, TeardownWithQueuedCommandsStopsTheWorkerWithoutRunningThem)
{
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->setListener(&l);
    c->reportError(CFSTR("Error"), CFSTR("first"));
    ASSERT_TRUE(WaitFor([&] { return l.waiting.load() == 1; }));
    c->beginConnect(CFSTR("127.0.0.254"));
    c->reportUploadEnd(true);
    c->reportDisconnected();
    // The main thread never takes the waiting report, and still the teardown ends.
    EXPECT_TRUE(ReturnsWithin([c] { c->release(); }));
    // Still the single offer from before the teardown: none of the queued reports was offered on
    // the way out.
    EXPECT_EQ(1, l.waiting.load());
    EXPECT_TRUE(h.log.empty());
}

// Drops a waiting report in two ways, by clearing the listener and by clearing the export record,
// and after each shows with a fresh report that the worker goes on.
TEST(ExportControl, ClearingTheListenerOrTheRecordDropsAWaitingReportWithoutBlocking)
{
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    exporthost::HostDocument doc(exporthost::MakeRgbDocument(exporthost::MakePicture(4, 2, false), 8, false, false));
    c->setListener(&l);
    c->setExportRecord(doc.record());

    c->reportError(CFSTR("Error"), CFSTR("waits"));
    ASSERT_TRUE(WaitFor([&] { return l.waiting.load() == 1; }));
    EXPECT_TRUE(ReturnsWithin([&] { c->setListener(nullptr); }));
    c->setListener(&l);
    c->reportUploadEnd(true);
    ASSERT_TRUE(Deliver(c, l, h, 1));
    EXPECT_EQ((std::vector<std::string>{"uploadEnded 1"}), h.log);

    c->reportError(CFSTR("Error"), CFSTR("waits too"));
    // The third offer in this test: "waits" was the first, the upload's end the second, "waits
    // too" is the third. The dropped report counts as well, because it had been offered.
    ASSERT_TRUE(WaitFor([&] { return l.waiting.load() == 3; }));
    EXPECT_TRUE(ReturnsWithin([&] { c->setExportRecord(nullptr); }));
    c->reportUploadEnd(false);
    ASSERT_TRUE(Deliver(c, l, h, 1));
    EXPECT_EQ((std::vector<std::string>{"uploadEnded 1", "uploadEnded 0"}), h.log);
    c->setListener(nullptr);
    c->release();
}

TEST(ExportControl, UploadsThatCannotStartReportTheirErrorAndAFailedEnd)
{
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->setListener(&l);
    // A document the read refuses: nothing is queued for the worker.
    exporthost::DocumentSpec grey = exporthost::MakeRgbDocument(exporthost::MakePicture(4, 2, false), 8, false, false);
    // One colour plane is left of the RGB document, which the read does not accept.
    grey.composite.resize(1);
    exporthost::HostDocument bad(grey);
    c->setExportRecord(bad.record());
    // This failure is known at once and comes back as the return value, and the two reports follow
    // as well. The cast is needed because the code has its top bit set and the method returns a
    // signed int.
    EXPECT_EQ(int(0x80000008), c->beginUpload(CFSTR("x"), 0, false, -1));
    ASSERT_TRUE(Deliver(c, l, h, 2));
    // A good document while no switcher is connected.
    exporthost::HostDocument good(exporthost::MakeRgbDocument(exporthost::MakePicture(4, 2, false), 8, false, false));
    c->setExportRecord(good.record());
    // Here 0 only means that the upload was queued. That no switcher is connected is found out
    // later and arrives as an error report followed by the failed end.
    EXPECT_EQ(0, c->beginUpload(CFSTR("x"), 0, false, -1));
    ASSERT_TRUE(Deliver(c, l, h, 2));
    EXPECT_EQ((std::vector<std::string>{
                  "error Error: Unable to export an image of this format. RGB 8/16 Bit Required. Resize the image to "
                  "be less than or equal to the current switcher resolution",
                  "uploadEnded 0", "error Error: Unable to connect to the switcher device.", "uploadEnded 0"}),
              h.log);
    c->setExportRecord(nullptr);
    c->setListener(nullptr);
    c->release();
}

TEST(ExportControl, ConnectReportsTheCountsThenEverySlotInOrder)
{
    sim::Topology t = sim::Topology::T0();
    t.stills = 20;
    t.mediaPlayers = 3;
    sim::SimSwitcher s(t);
    sim::InstallRootAnswers(s);
    sim::SimAllAnswers answers(s, t);
    ASSERT_TRUE(s.Start());
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->setListener(&l);
    const std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef a = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    c->beginConnect(a);
    CFRelease(a);
    // One report for the connect and one for each of the 20 slots make 21.
    ASSERT_TRUE(Deliver(c, l, h, 21));
    ASSERT_EQ(21u, h.log.size());
    EXPECT_EQ("connectEnded 1 0 20 3", h.log[0]);
    // The expected line ends in a space: valid is 0 and the name is empty, not null, which would
    // read "(null)".
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_EQ("stillChanged " + std::to_string(slot) + " 0 ", h.log[size_t(slot) + 1]);
    EXPECT_TRUE(c->transfer()->connected());
    c->setListener(nullptr);
    c->release();
    s.Stop();
}

TEST(ExportControl, RefusedVersionEndsTheConnectWithItsReasonAndNoSlots)
{
    sim::Topology t = sim::Topology::T0();
    t.protocolVersion = 0x0002001F;
    sim::SimSwitcher s(t);
    sim::InstallRootAnswers(s);
    sim::SimAllAnswers answers(s, t);
    ASSERT_TRUE(s.Start());
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->setListener(&l);
    const std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef a = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    c->beginConnect(a);
    CFRelease(a);
    // Only the connect's end is taken. It carries the reason as four characters, and both counts
    // are 0 because no switcher state was accepted.
    ASSERT_TRUE(Deliver(c, l, h, 1));
    EXPECT_EQ((std::vector<std::string>{"connectEnded 0 cfif 0 0"}), h.log);
    EXPECT_FALSE(c->transfer()->connected());
    c->setListener(nullptr);
    c->release();
    s.Stop();
}

// Asks for media player 5 on a switcher that has two. The still must be stored all the same, with
// no player command sent.
TEST(ExportControl, APlayerBeyondTheSwitchersSetsNothingAndTheUploadSucceeds)
{
    sim::Topology t = sim::Topology::T0();
    t.stills = 4;
    t.mediaPlayers = 2;
    t.videoMode = 1; // PAL, 720 x 576
    t.videoModes = {{1, 0, 0, false}};
    sim::SimSwitcher s(t);
    sim::InstallRootAnswers(s);
    sim::SimAllAnswers answers(s, t);
    ASSERT_TRUE(s.Start());
    ExportControl* c = Make();
    ASSERT_TRUE(c);
    Listener l;
    Handler h;
    c->setListener(&l);
    const std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef a = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    c->beginConnect(a);
    CFRelease(a);
    // One connect report and four slots, so the log holds no leftovers of the connect when the
    // upload starts.
    ASSERT_TRUE(Deliver(c, l, h, 5));
    ASSERT_EQ("connectEnded 1 0 4 2", h.log[0]);
    exporthost::HostDocument doc(exporthost::MakeRgbDocument(exporthost::MakePicture(720, 576, false), 8, false, false));
    c->setExportRecord(doc.record());
    EXPECT_EQ(0, c->beginUpload(CFSTR("Far"), 2, false, 5));
    // The slot's new name and validity come as reports too; the upload's end is among them.
    ASSERT_TRUE(WaitFor([&] {
        // How many slot reports come before the upload's end is left open, so the loop takes
        // whatever is offered and searches the log instead of counting with Deliver.
        c->doUiCommand(&h);
        return std::find(h.log.begin(), h.log.end(), "uploadEnded 1") != h.log.end();
    }, 120000)) << h.log.back();
    EXPECT_EQ(0, doc.record()->theRect.top + doc.record()->theRect.left + doc.record()->theRect.bottom +
                     doc.record()->theRect.right); // the requested area is cleared after the upload command
    EXPECT_TRUE(s.atoms(0x4D505353u /* "MPSS" */).empty());
    c->setExportRecord(nullptr);
    c->setListener(nullptr);
    c->release();
    s.Stop();
}
