// DFU against the simulated unit: detach from the running system and in the bootloader, block
// downloads with their exact setup packets, manifestation and the unit coming back with the new
// image, upload, and devices that report errors, ask for huge poll times or never change state.
#include "DFUInterface.h"

#include "UnitFixture.h"

#include <cerrno>
#include <system_error>

using namespace std::chrono_literals;

namespace {

// Gives 3, 10, 17 and so on, wrapping at 256. As 7 is odd, any 256 bytes in a row hold each value
// once, so a lost or shifted byte shows up in a comparison.
std::vector<uint8_t> Image(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + 3);
    return v;
}

// Turns the outcome of a call into a string that can be compared: empty if nothing was thrown,
// "system:" and the code for a system_error, otherwise the message. system_error derives from
// runtime_error, so it has to be caught first or its code would be lost. Exceptions of other types
// pass through.
std::string Failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::system_error& e) {
        return std::string("system:") + std::to_string(e.code().value());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return std::string();
}

// A unit already in its bootloader (boot mode 10) and in dfuIDLE (state 2), the state from which a
// download is accepted.
sim::SimUnitState Bootloader()
{
    sim::SimUnitState s;
    s.bootMode = 10;
    s.dfuState = 2;
    return s;
}

class Dfu : public UnitTest {};

} // namespace

TEST(DfuStatus, DecodesTheSixBytesAndRefusesShortReplies)
{
    const uint8_t reply[6] = {0x03, 0x10, 0x27, 0x01, 0x0A, 0x05};
    DFU::DFUStatus s;
    ASSERT_TRUE(DFU::DecodeStatus(reply, 6, s));
    EXPECT_EQ(s.bStatus, 3);
    // The poll time is a 24-bit number, low byte first: 0x10, 0x27, 0x01 is 0x012710, or 75536 ms.
    EXPECT_EQ(s.bwPollTimeout, 0x012710u);
    EXPECT_EQ(s.bState, 10);
    EXPECT_EQ(s.iString, 5);
    EXPECT_FALSE(DFU::DecodeStatus(reply, 5, s));
    EXPECT_FALSE(DFU::DecodeStatus(nullptr, 6, s));
}

TEST_F(Dfu, ReadsTheFunctionalDescriptor)
{
    sim::SimUnitState s;
    // Bits 0, 1 and 3 are set (download, upload, will detach) and bit 2 (manifestation tolerant)
    // is clear, which gives the four answers below.
    s.dfuAttributes = 0x0B;
    s.detachTimeout = 2500;
    s.transferSize = 2048;
    start(s);
    DFUInterface dfu(unit->device());
    EXPECT_TRUE(dfu.willDetach());
    EXPECT_FALSE(dfu.manifestationTolerant());
    EXPECT_TRUE(dfu.canUpload());
    EXPECT_TRUE(dfu.canDownload());
    EXPECT_EQ(dfu.detachTimeout(), 2500);
    EXPECT_EQ(dfu.transferSize(), 2048);
    EXPECT_EQ(dfu.getBcdVersion(), 0x0110);
}

TEST_F(Dfu, NoDfuInterface)
{
    sim::SimUnitState s;
    s.dfuFace = false;
    start(s);
    EXPECT_EQ(Failure([&] { DFUInterface dfu(unit->device()); }), "Unable to find interface");
}

TEST_F(Dfu, DetachInDfuIdleSendsStatusTwice)
{
    start(Bootloader());
    DFUInterface dfu(unit->device());
    // True means that the device is in DFU idle already and this same handle can go on to a
    // download; the running system gives false in the next test.
    EXPECT_TRUE(dfu.performDetach());
    const auto r = unit->state().dfuRequests;
    ASSERT_EQ(r.size(), 2u);
    for (const auto& c : r) {
        // 0xA1 is an IN class request to an interface, and request 3 is GETSTATUS with its
        // six-byte reply.
        EXPECT_EQ(c.type, 0xA1);
        EXPECT_EQ(c.request, 3);
        EXPECT_EQ(c.value, 0);
        EXPECT_EQ(c.length, 6);
        EXPECT_EQ(c.index, 2); // the DFU face is the second interface after the host face
    }
}

TEST_F(Dfu, RunningDeviceDetachesAndComesBackAsItsBootloader)
{
    start();
    auto* running = unit->device();
    running->AddRef(); // keeps the old handle's address from being reused
    {
        DFUInterface dfu(running);
        // False means that the device was told to detach and will leave the bus, so the caller has
        // to pick up the new device that appears.
        EXPECT_FALSE(dfu.performDetach());
    }
    const auto r = unit->state().dfuRequests;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].request, 3);
    EXPECT_EQ(r[1].type, 0x21);
    EXPECT_EQ(r[1].request, 0);
    // DETACH carries its time-out in wValue, in milliseconds, and has no data stage.
    EXPECT_EQ(r[1].value, 1000);
    EXPECT_EQ(r[1].length, 0);

    auto* boot = waitForMode(10);
    ASSERT_TRUE(boot);
    EXPECT_NE(boot, running);
    // Balances the AddRef above, and comes only after the two addresses have been compared.
    running->Release();
    DFUInterface dfu(boot);
    EXPECT_TRUE(dfu.performDetach());
}

TEST_F(Dfu, DownloadSendsNumberedBlocksAndTheFinalEmptyOne)
{
    start(Bootloader());
    const auto image = Image(2500);
    std::vector<std::pair<size_t, size_t>> progress;
    {
        DFUInterface dfu(unit->device());
        ASSERT_EQ(dfu.transferSize(), 1024);
        dfu.performDownload(image, [&](size_t done, size_t total) { progress.emplace_back(done, total); });
    }
    // One call follows each data block, with the running sum: 1024, 2048, then 2048 + 452 = 2500.
    // The final empty block is not reported.
    EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{{1024, 2500}, {2048, 2500}, {2500, 2500}}));
    std::vector<sim::ControlRecord> downloads;
    // Status requests are recorded between the blocks, so only the DNLOAD requests (type 0x21,
    // request 1) are picked out.
    for (const auto& c : unit->state().dfuRequests)
        if (c.type == 0x21 && c.request == 1)
            downloads.push_back(c);
    ASSERT_EQ(downloads.size(), 4u);
    const uint16_t lengths[] = {1024, 1024, 452, 0};
    for (size_t i = 0; i < 4; ++i) {
        // Block numbers start at 0 and the empty block takes the next one: three data blocks are 0
        // to 2 and the end marker is 3.
        EXPECT_EQ(downloads[i].value, i);
        EXPECT_EQ(downloads[i].length, lengths[i]);
    }
    // Manifestation, then the unit restarts its system with the image.
    ASSERT_TRUE(waitForMode(1));
    // The unit restarts in its own time, so the snapshot is taken only after boot mode 1 has been
    // seen.
    const auto s = unit->state();
    EXPECT_EQ(s.firmware, image);
    EXPECT_EQ(s.manifestations, 1);
    EXPECT_EQ(s.properties.at("ReleaseVersion"), "2.2");
}

TEST_F(Dfu, EmptyImageSendsOnlyTheFinalDownloadWithBlockZero)
{
    auto s = Bootloader();
    s.dfuAttributes = 0x0B; // not manifestation tolerant: the host returns after the final block
    start(s);
    DFUInterface dfu(unit->device());
    dfu.performDownload({}, nullptr);
    const auto r = unit->state().dfuRequests;
    // The first request is the status check for DFU idle and the second is the empty block. With a
    // device that is not manifestation tolerant, no status request follows it.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].request, 1);
    EXPECT_EQ(r[1].value, 0);
    EXPECT_EQ(r[1].length, 0);
}

TEST_F(Dfu, FailingDevices)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimUnitState&)> edit;
        std::string failure;
    } cases[] = {
        {"error state after a block", [](sim::SimUnitState& s) { s.errorAfterBlock = 1; },
         "Device returned error from dnload request!\n"},
        {"state that never changes", [](sim::SimUnitState& s) { s.stuckState = 4; s.pollTimeout = 0xFFFFFF; },
         "Device not in DFU idle mode!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Bootloader();
        // Applied on top of a healthy bootloader, so each case differs from a working download
        // only in the fields it sets.
        c.edit(s);
        start(s);
        DFUInterface dfu(unit->device());
        EXPECT_EQ(Failure([&] { dfu.performDownload(Image(3000), nullptr); }), c.failure);
        // start() builds the next unit before it replaces the old one, so without this two units
        // would exist on the one bus.
        unit.reset();
    }
}

TEST_F(Dfu, BusyDeviceThatNeverFinishesABlockFailsWithinTheLimit)
{
    // Huge poll times are cut, and a block whose status never settles ends at the wait limit.
    auto s = Bootloader();
    // Even at the 20 ms cap, a million polls would take over five hours. The 300 ms limit has to
    // end the wait after about fifteen.
    s.busyPolls = 1000000;
    s.pollTimeout = 0xFFFFFF;
    start(s);
    DFUInterface dfu(unit->device());
    DFUInterface::Limits limits;
    limits.pollSleepCap = 20ms;
    limits.statusWaitLimit = 300ms;
    dfu.setLimits(limits);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Failure([&] { dfu.performDownload(Image(100), nullptr); }), "Device did not finish the dnload request!\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
}

TEST_F(Dfu, PollTimeoutsAreSleptButCapped)
{
    auto s = Bootloader();
    s.busyPolls = 2;
    s.pollTimeout = 0xFFFFFF; // about four and a half hours
    // Keeps the host from polling through manifestation after the final block, so the time
    // measured comes from the data block's busy polls.
    s.dfuAttributes = 0x0B;
    start(s);
    DFUInterface dfu(unit->device());
    DFUInterface::Limits limits;
    limits.pollSleepCap = 50ms;
    dfu.setLimits(limits);
    const auto begin = std::chrono::steady_clock::now();
    dfu.performDownload(Image(10), nullptr);
    const auto took = std::chrono::steady_clock::now() - begin;
    // Two busy polls, each cut to 50 ms, give the lower bound of 100 ms. The upper bound leaves
    // room for a slow machine.
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 3s);
}

TEST_F(Dfu, RefusedFinalDownloadIsTheTimedOutError)
{
    auto s = Bootloader();
    s.refuseFinalDownload = true;
    start(s);
    DFUInterface dfu(unit->device());
    EXPECT_EQ(Failure([&] { dfu.performDownload(Image(1500), nullptr); }), "system:" + std::to_string(ETIMEDOUT));
    // All 1500 bytes (1024 + 476) had arrived, so the error concerns only the empty block that
    // ends the download.
    EXPECT_EQ(unit->state().received, Image(1500));
}

TEST_F(Dfu, DownloadOutsideDfuIdleIsRefused)
{
    start(); // the running system: appIDLE
    DFUInterface dfu(unit->device());
    // performDownload does not detach by itself; the caller has to bring the device to its
    // bootloader first.
    EXPECT_EQ(Failure([&] { dfu.performDownload(Image(10), nullptr); }), "Device not in DFU idle mode!\n");
}

TEST_F(Dfu, UploadReadsTheImageAndStopsAtTheCap)
{
    auto s = Bootloader();
    s.firmware = Image(2500);
    start(s);
    {
        DFUInterface dfu(unit->device());
        std::vector<uint8_t> read;
        std::vector<std::pair<size_t, size_t>> progress;
        dfu.performUpload(read, [&](size_t done, size_t total) { progress.emplace_back(done, total); });
        EXPECT_EQ(read, Image(2500));
        // The total is unknown while full blocks arrive and is passed as 0. The third block has
        // only 452 bytes, which ends the upload, and the last call gives 2500 as both values.
        EXPECT_EQ(progress, (std::vector<std::pair<size_t, size_t>>{{1024, 0}, {2048, 0}, {2500, 2500}}));
    }
    // Puts the unit back in dfuIDLE along with the new setting, so the second upload starts from
    // the same state as the first.
    unit->change([](sim::SimUnitState& st) { st.endlessUpload = true; st.dfuState = 2; });
    DFUInterface dfu(unit->device());
    DFUInterface::Limits limits;
    limits.maxUpload = 64 * 1024;
    dfu.setLimits(limits);
    std::vector<uint8_t> read;
    EXPECT_EQ(Failure([&] { dfu.performUpload(read, nullptr); }), "Upload larger than allowed!\n");
    // The limit equals 64 full blocks of 1024 bytes. The data read before the failure must not
    // exceed it either.
    EXPECT_LE(read.size(), 64u * 1024);
}

TEST_F(Dfu, DetachClearsPendingTransfersAndErrorsFirst)
{
    struct Case {
        uint8_t state;
        uint8_t status;
        // A download or upload left open (states 5 and 9) is ended with ABORT, request 6. The
        // error state 10 needs CLRSTATUS, request 4. Idle needs neither. The status is then read
        // again to confirm DFU idle, hence 3, 6, 3 for state 5.
        int extraRequest; // -1: none
    } cases[] = {{5, 0, 6}, {9, 0, 6}, {10, 3, 4}, {2, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        auto s = Bootloader();
        s.dfuState = c.state;
        s.dfuStatus = c.status;
        start(s);
        DFUInterface dfu(unit->device());
        EXPECT_TRUE(dfu.performDetach());
        std::vector<int> requests;
        for (const auto& r : unit->state().dfuRequests)
            requests.push_back(r.request);
        if (c.extraRequest < 0)
            EXPECT_EQ(requests, (std::vector<int>{3, 3}));
        else
            EXPECT_EQ(requests, (std::vector<int>{3, c.extraRequest, 3}));
        unit.reset();
    }
}

TEST_F(Dfu, DeviceThatWaitsForAResetAfterDetach)
{
    sim::SimUnitState s;
    s.dfuAttributes = 0x07; // does not leave the bus by itself
    start(s);
    auto* running = unit->device();
    running->AddRef();
    {
        DFUInterface dfu(running);
        // The unit accepts the detach but stays on the bus in appDETACH, so this throws where a
        // unit that leaves by itself gives false.
        EXPECT_EQ(Failure([&] { dfu.performDetach(); }), "Device not in DFU idle mode!\n");
    }
    EXPECT_EQ(unit->state().dfuState, 1); // appDETACH
    // The bus reset is what moves a unit in appDETACH on to its bootloader; without it the wait
    // below would run out.
    EXPECT_EQ(running->USBDeviceReset(), 0u);
    auto* boot = waitForMode(10);
    ASSERT_TRUE(boot);
    EXPECT_NE(boot, running);
    running->Release();
    DFUInterface dfu(boot);
    EXPECT_TRUE(dfu.performDetach());
}
