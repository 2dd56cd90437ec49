// The USB firmware update against a recording device double and the tests' packages: the order
// of the writes within one staged programming, progress weighted by timed size and delivered on
// the main thread, failures on the worker, and the wrapper's end.
#include "LegacyPackages.h"
#include "USBFirmwareUpdater.h"

#include "Waits.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::waitUntil;
using namespace Vyn::IxorUSBImpl;
namespace VV = Vyn::Vovuvazar;

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_legacy_usbupdater";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// Records what is written; each program call reports -1, 0.5 and 1 to its callback.
class RecordingDevice : public IDevice {
public:
    explicit RecordingDevice(uint16_t product) : productId(product) {}

    bool isDeviceReady() override { return true; }
    bool hasUix() override { return uix; }
    bool getMACAddress(std::string&) override { return false; }
    bool getCurrentLanguage(std::string& code) override
    {
        if (currentLanguage.empty())
            return false;
        code = currentLanguage;
        return true;
    }
    bool firmwareIsCurrent() override { return current; }
    bool languageIsCurrent() override { return false; }
    bool getProductId(uint16_t& id) override
    {
        id = productId;
        return productOk;
    }
    bool getDeviceVersion(uint16_t& v) override
    {
        v = 0x0100;
        return true;
    }
    bool prepareForProgram(bool&) override { return true; }
    bool getCPUFirmwareVersion(uint8_t&) override { return false; }
    bool getCPUFirmwareChecksum(uint32_t&) override { return false; }
    bool beginStagedProgramming() override
    {
        log("begin");
        return beginOk;
    }
    bool program(VV::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data, uint32_t length,
                 ProgressFunction progress, void* user) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            inProgram = true;
            gateCv.wait(lock, [&] { return gateOpen; });
        }
        log("program " + std::to_string(type) + " " + std::to_string(target) + " " + std::to_string(address) + " " +
            std::to_string(length));
        {
            std::lock_guard<std::mutex> lock(mutex);
            written.emplace_back(data, data + length);
        }
        if (++programs == failAt)
            return false;
        progress(user, -1.0f);
        progress(user, 0.5f);
        progress(user, 1.0f);
        return true;
    }
    bool endStagedProgramming() override
    {
        log("end");
        ended = true;
        return endOk;
    }
    bool readRegister8(uint16_t, uint8_t&, uint8_t) override { return false; }
    bool writeRegister8(uint16_t, uint8_t, uint8_t*) override { return false; }

    void openGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
        gateCv.notify_all();
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return m_calls;
    }

    uint16_t productId;
    bool productOk = true, uix = true, beginOk = true, endOk = true, current = false;
    std::string currentLanguage = "ES-ES";
    int failAt = -1;
    std::atomic<int> programs{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> inProgram{false};
    std::vector<std::vector<uint8_t>> written;
    bool gateOpen = true;

private:
    void log(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_calls.push_back(s);
    }
    std::mutex mutex;
    std::condition_variable gateCv;
    std::vector<std::string> m_calls;
};

constexpr uint16_t kPanel = 0x6301; // fsbl, uix and an FPGA image the device version does not take

class USBUpdater : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(legacypackages::Folder::instance().ok()) << legacypackages::Folder::instance().why();
    }
    const legacypackages::Bytes& image(const std::string& name)
    {
        return legacypackages::Folder::instance().image(kPanel, name);
    }
};

} // namespace

TEST_F(USBUpdater, WritesThePackageInOrderWithinOneStagedProgramming)
{
    RecordingDevice device(kPanel);
    USBFirmwareUpdater updater;
    updater.content = LanguageUpdater::FirmwareAndLanguage;
    std::vector<float> fractions;
    QObject::connect(&updater, &USBFirmwareUpdater::progressed, [&](float f) { fractions.push_back(f); });
    ASSERT_EQ(updater.update(&device, false), USBFirmwareUpdater::Success);

    const std::vector<std::string> expected = {
        "begin",
        "program 0 255 0 " + std::to_string(image("fsbl").size()),
        "program 4 0 " + std::to_string(legacypackages::kUixAddress) + " " + std::to_string(image("uix").size()),
        "program 4 0 3145728 " + std::to_string(image("language-es-es").size()),
        "end"};
    EXPECT_EQ(device.calls(), expected);
    ASSERT_EQ(device.written.size(), 3u);
    EXPECT_EQ(device.written[0], image("fsbl"));
    EXPECT_EQ(device.written[1], image("uix"));
    // The device's language, lower-cased, picks the language resource.
    EXPECT_EQ(device.written[2], image("language-es-es"));

    // Progress: -1 at each start, then each item's share of the timed sizes.
    const double total = double(image("fsbl").size() + image("uix").size() + image("language-es-es").size());
    const double a = image("fsbl").size() / total;
    const double b = (image("fsbl").size() + image("uix").size()) / total;
    ASSERT_EQ(fractions.size(), 9u);
    const std::vector<double> want = {-1, a / 2, a, -1, a + (b - a) / 2, b, -1, b + (1 - b) / 2, 1};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(fractions[i], want[i], 1e-5) << i;
    EXPECT_TRUE(updater.resources.empty());
}

TEST_F(USBUpdater, FirmwareOnlyLeavesTheLanguageOutAndAnUnknownLanguageFallsBack)
{
    {
        RecordingDevice device(kPanel);
        USBFirmwareUpdater updater;
        ASSERT_EQ(updater.update(&device, false), USBFirmwareUpdater::Success);
        EXPECT_EQ(device.written.size(), 2u);
    }
    {
        RecordingDevice device(kPanel);
        device.currentLanguage = "xx-yy";
        USBFirmwareUpdater updater;
        updater.content = LanguageUpdater::LanguageOnly;
        ASSERT_EQ(updater.update(&device, false), USBFirmwareUpdater::Success);
        ASSERT_EQ(device.written.size(), 1u);
        EXPECT_EQ(device.written[0], image("language-en-us"));
    }
}

TEST_F(USBUpdater, TimedSizeWeighsCpuFlashAndProgressMapsOntoEachItem)
{
    USBFirmwareUpdater updater;
    EXPECT_EQ(updater.getTimedSize(10, VV::kProgramCpuFlash), 1450);
    EXPECT_EQ(updater.getTimedSize(10, VV::kProgramFpga), 10);
    EXPECT_EQ(updater.getTimedSize(10, VV::kProgramEeprom), 10);
    RecordingDevice device(kPanel);
    VynFirmwarePackage::Resource first, second;
    for (auto* r : {&first, &second}) {
        r->resourceId = VV::kProgramFpga;
        r->dataLength = r == &first ? 100 : 300;
        r->uncompressedLength = r->dataLength;
        r->data = static_cast<unsigned char*>(std::calloc(r->dataLength, 1));
    }
    long long total = 0, done = 0;
    EXPECT_FALSE(updater.programFirmware(&device, &first, total, done)); // no total
    total = 400;
    std::vector<float> fractions;
    QObject::connect(&updater, &USBFirmwareUpdater::progressed, [&](float f) { fractions.push_back(f); });
    ASSERT_TRUE(updater.programFirmware(&device, &first, total, done));
    ASSERT_TRUE(updater.programFirmware(&device, &second, total, done));
    EXPECT_EQ(done, 400);
    ASSERT_EQ(fractions.size(), 6u);
    EXPECT_FLOAT_EQ(fractions[1], 0.125f);
    EXPECT_FLOAT_EQ(fractions[2], 0.25f);
    EXPECT_FLOAT_EQ(fractions[4], 0.625f);
    EXPECT_FLOAT_EQ(fractions[5], 1.0f);
}

TEST_F(USBUpdater, FailuresOnTheWorkerEndInFailure)
{
    struct Case {
        const char* what;
        uint16_t product;
        std::function<void(RecordingDevice&)> setup;
        LanguageUpdater::Content content;
        USBFirmwareUpdater::UpdateResult result;
        bool endCalled;
    };
    const Case cases[] = {
        {"no product id", kPanel, [](RecordingDevice& d) { d.productOk = false; }, LanguageUpdater::FirmwareOnly,
         USBFirmwareUpdater::Failed, false},
        {"no package", 0x1234, [](RecordingDevice&) {}, LanguageUpdater::FirmwareOnly, USBFirmwareUpdater::NoFirmware,
         false},
        {"staged programming refused", kPanel, [](RecordingDevice& d) { d.beginOk = false; },
         LanguageUpdater::FirmwareOnly, USBFirmwareUpdater::Failed, false},
        {"second item fails", kPanel, [](RecordingDevice& d) { d.failAt = 2; }, LanguageUpdater::FirmwareAndLanguage,
         USBFirmwareUpdater::Failed, false},
        {"end fails", kPanel, [](RecordingDevice& d) { d.endOk = false; }, LanguageUpdater::FirmwareOnly,
         USBFirmwareUpdater::Failed, true},
        {"no user-interface image for a language", kPanel, [](RecordingDevice& d) { d.uix = false; },
         LanguageUpdater::FirmwareAndLanguage, USBFirmwareUpdater::Failed, false},
        {"controller image on a device without the controller path", 0x6311, [](RecordingDevice&) {},
         LanguageUpdater::FirmwareOnly, USBFirmwareUpdater::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice device(c.product);
        c.setup(device);
        USBFirmwareUpdater direct;
        direct.content = c.content;
        EXPECT_EQ(direct.update(&device, false), c.result);
        EXPECT_EQ(device.ended.load(), c.endCalled);
        if (c.result != USBFirmwareUpdater::NoFirmware && std::string(c.what) == "second item fails") {
            EXPECT_EQ(device.programs.load(), 2);
        }

        // Through the wrapper the worker's failure is reported, once.
        RecordingDevice again(c.product);
        c.setup(again);
        VisibleUSBFirmwareUpdater wrapper(&again);
        wrapper.content = c.content;
        QSignalSpy done(&wrapper, &DeviceFirmwareUpdater::firmwareUpdated);
        wrapper.updateFirmware();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
        EXPECT_EQ(done.at(0).at(0).toInt(), 1);
    }
    VisibleUSBFirmwareUpdater none(nullptr);
    QSignalSpy done(&none, &DeviceFirmwareUpdater::firmwareUpdated);
    none.updateFirmware();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(none.isFirmwareUpdated());
}

TEST_F(USBUpdater, WrapperPassesProgressQueuedToTheMainThreadAndReportsSuccess)
{
    RecordingDevice device(kPanel);
    device.current = true;
    VisibleUSBFirmwareUpdater wrapper(&device);
    EXPECT_TRUE(wrapper.isFirmwareUpdated());
    EXPECT_FALSE(wrapper.isLanguageUpdated());
    wrapper.content = LanguageUpdater::FirmwareAndLanguage;
    std::vector<int> percents;
    std::vector<bool> onMain;
    QObject::connect(&wrapper, &DeviceFirmwareUpdater::firmwareUpdateProgress, [&](int p) {
        percents.push_back(p);
        onMain.push_back(QThread::currentThread() == app().thread());
    });
    QSignalSpy done(&wrapper, &DeviceFirmwareUpdater::firmwareUpdated);
    wrapper.updateFirmware();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), 0);
    waitUntil([&] { return !percents.empty() && percents.back() == 100; }, 2000);
    ASSERT_EQ(percents.size(), 6u); // -1 is dropped
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    for (bool b : onMain)
        EXPECT_TRUE(b);
}

TEST_F(USBUpdater, ASecondUpdateWhileOneRunsFailsAndTheDestructorWaits)
{
    RecordingDevice device(kPanel);
    device.gateOpen = false;
    struct Probe : VisibleUSBFirmwareUpdater {
        using VisibleUSBFirmwareUpdater::VisibleUSBFirmwareUpdater;
        ~Probe() override { destroying = true; }
        std::atomic<bool> destroying{false};
    };
    auto* wrapper = new Probe(&device);
    QSignalSpy done(wrapper, &DeviceFirmwareUpdater::firmwareUpdated);
    wrapper->updateFirmware();
    ASSERT_TRUE(waitUntil([&] { return device.inProgram.load(); }));
    EXPECT_TRUE(wrapper->isUpdating());
    wrapper->updateFirmware();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);

    // The gate opens only once the wrapper is being destroyed; the destructor returns after the
    // worker has finished its update.
    std::thread opener([&] {
        while (!wrapper->destroying.load())
            std::this_thread::yield();
        device.openGate();
    });
    delete wrapper;
    opener.join();
    EXPECT_TRUE(device.ended.load());
    EXPECT_EQ(device.programs.load(), 2);
}
