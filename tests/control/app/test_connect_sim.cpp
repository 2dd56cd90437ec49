// The connect thread end to end: the API library bound at run time, the simulated switcher on
// loopback at the address the settings store remembers.
#include "BonjourSwitchersModel.h"
#include "FakeDNSSD.h"
#include "InitialState.h"
#include "PlatformPaths.h"
#include "QtTestSupport.h"
#include "Settings.h"
#include "SimSwitcher.h"
#include "StderrCapture.h"
#include "SwitcherConnectThread.h"
#include "VynAPIBinding.h"
#include "VynCommonQt.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

extern "C" const char* __tsan_default_suppressions() { return "race:libQt5Core.so\n"; }

namespace {

class ConnectOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        static QTemporaryDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        setenv(Vyn::Platform::environmentVariable(Vyn::Platform::Location::ApiBundle), IXOR_API_MODULE, 1);
        testApp();
        FakeDNSSD::install().reset();

        sim::InstallRootAnswers(sim);
        ASSERT_TRUE(sim.Start()) << sim.error();
        // The loopback simulator is stored before anything connects: never the default address.
        Settings& store = *Settings::getInstance();
        store.clear();
        store.setAddress(QStringLiteral("127.0.0.1:%1").arg(sim.port()));
        store.setDeviceUniqueId(QString());

        model = std::make_shared<BonjourSwitchersModel>();
        thread = std::make_unique<SwitcherConnectThread>(model);
        ASSERT_TRUE(thread->initSwitcherAPI()) << "cannot bind " << IXOR_API_MODULE;
        connectedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::connected);
        disconnectedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::disconnected);
        for (auto sig : {&SwitcherConnectThread::displayConnectionDialog, &SwitcherConnectThread::displayOldFirmware})
            QObject::connect(thread.get(), sig, [this] { ++dialogs; });
        QObject::connect(thread.get(), &SwitcherConnectThread::displayDeprecatedSwitcher, [this] { ++dialogs; });
    }
    void TearDown() override
    {
        if (thread) {
            thread->setCancel(true);
            thread.reset();
        }
        sim.Stop();
    }

    void connectFromSettings()
    {
        Settings& store = *Settings::getInstance();
        thread->startConnect(store.address(), store.deviceUniqueId());
    }
    QString productName()
    {
        IVynSwitcher* s = thread->getSwitcher();
        if (!s)
            return {};
        AdaptableString name;
        const HRESULT r = s->GetProductName(name);
        s->Release();
        return r == S_OK ? QString(name) : QString();
    }

    sim::SimSwitcher sim{sim::Topology::T0(2)};
    std::shared_ptr<BonjourSwitchersModel> model;
    std::unique_ptr<SwitcherConnectThread> thread;
    std::unique_ptr<QSignalSpy> connectedSpy, disconnectedSpy;
    int dialogs = 0;
};

TEST_F(ConnectOnSimulator, ConnectsAndReconnectsAfterTheSwitcherDrops)
{
    connectFromSettings();
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1; }, 10000)) << "no connected()";
    EXPECT_EQ(productName(), QString::fromStdString(sim.topology().productName));

    sim.Disconnect();
    ASSERT_TRUE(runUntil([&] { return disconnectedSpy->count() == 1; }, 10000)) << "no disconnected()";
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 2; }, 15000)) << "not reconnected";
    EXPECT_FALSE(productName().isEmpty());
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ConnectOnSimulator, StoppedSwitcherIsLostAndFoundAgainWhenItRestarts)
{
    connectFromSettings();
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1; }, 10000)) << "no connected()";
    const uint16_t port = sim.port();

    sim.StopHoldingPort();
    ASSERT_TRUE(runUntil([&] { return disconnectedSpy->count() == 1; }, 20000)) << "no disconnected()";
    EXPECT_EQ(thread->getSwitcher(), nullptr);
    ASSERT_TRUE(sim.Start(port)) << sim.error();
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 2; }, 20000)) << "not reconnected";
    EXPECT_FALSE(productName().isEmpty());
    EXPECT_EQ(dialogs, 0);
}

// The library's discovery object, its attempts counted. While `unreachable`, each attempt is made
// at an address the library cannot even start a connection to (as when the host's network is
// down), so that it fails at once and a minute of retries takes a moment.
class CountingDiscovery final : public IVynSwitcherDiscovery {
public:
    explicit CountingDiscovery(IVynSwitcherDiscovery* library) : m_library(library) {}
    ~CountingDiscovery() { m_library->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ConnectTo(CFStringRef address, IVynSwitcher** switcher, uint32_t* reason) override
    {
        HRESULT r;
        if (unreachable) {
            AdaptableString nowhere(QStringLiteral("127.0.0.1:0"));
            r = m_library->ConnectTo(nowhere, switcher, reason);
        } else {
            r = m_library->ConnectTo(address, switcher, reason);
        }
        ++attempts;
        return r;
    }
    std::atomic<int> attempts{0};
    std::atomic<bool> unreachable{false};

private:
    IVynSwitcherDiscovery* m_library;
    std::atomic<ULONG> m_refs{1};
};

// A switcher lost for as many retries as a minute holds (the network down: each attempt fails at
// once, the pauses short) and then back: standard error says once that it does not answer, and
// once that it answers again, not at each retry.
TEST_F(ConnectOnSimulator, ALostSwitcherIsSaidOnceWhenItGoesAndOnceWhenItIsBack)
{
    SwitcherConnectTimings timings;
    timings.retryPauseMs = 5;
    thread = std::make_unique<SwitcherConnectThread>(model, timings);
    auto* counting = new CountingDiscovery(CreateVynSwitcherDiscoveryInstance());
    thread->setDiscovery(counting);
    connectedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::connected);
    disconnectedSpy = std::make_unique<QSignalSpy>(thread.get(), &SwitcherConnectThread::disconnected);
    connectFromSettings();
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 1; }, 10000)) << "no connected()";
    const uint16_t port = sim.port();

    testsupport::StderrCapture err;
    counting->unreachable = true;
    sim.Disconnect();
    ASSERT_TRUE(runUntil([&] { return disconnectedSpy->count() == 1; }, 20000)) << "no disconnected()";
    // 60 s of attempts of 2.5 s each and their pauses.
    const int before = counting->attempts;
    ASSERT_TRUE(runUntil([&] { return counting->attempts >= before + 25; }, 30000))
        << "only " << counting->attempts - before << " attempts";
    counting->unreachable = false;
    ASSERT_TRUE(runUntil([&] { return connectedSpy->count() == 2; }, 20000)) << "not reconnected";
    const QStringList printed =
        QString::fromStdString(err.take()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(printed.join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("No response from switcher.\nixor-control: the switcher answers again (127.0.0.1:%1)")
                  .arg(port)
                  .toStdString());
    EXPECT_EQ(dialogs, 0);
}

} // namespace
