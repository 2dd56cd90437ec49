// Shared parts of the export plug-in tests: the plug-in loaded once per process, a simulated
// switcher on its own loopback address at the standard port, settings seeded with that address,
// and one run of the host's selectors with a dialog driver. Header-only.
#pragma once

#include "AllAnswers.h"
#include "DialogDriver.h"
#include "ExportHost.h"
#include "InitialState.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"

#include <QSettings>

#include <unistd.h>

#include <memory>
#include <string>

namespace exporttest {

inline QApplication& App() { return testsupport::sharedApp("test_exportplugin"); }

inline exporthost::PluginModule& Plugin()
{
    setenv("IXOR_API_BUNDLE", IXOR_API_MODULE, 0);
    static exporthost::PluginModule module(IXOR_EXPORT_PLUGIN);
    return module;
}

inline sim::Topology ExportTopology(int stills = 8, int players = 2)
{
    sim::Topology t = sim::Topology::T0();
    t.stills = uint8_t(stills);
    t.mediaPlayers = uint8_t(players);
    return t;
}

// The same switcher in 625-line PAL (720 x 576, Rec.601): a quarter of the bytes to upload.
inline sim::Topology PalTopology()
{
    sim::Topology t = ExportTopology();
    t.videoMode = 1;
    t.videoModes = {{1, 0, 0, false}, {6, 0, 0, false}};
    return t;
}

// A simulated switcher on 127.A.B.N, port 9910: the dialog takes an address without a port. A.B
// come from the process id, so test programs running beside each other (CTest runs each case in
// a process of its own) never take over each other's addresses, where a connection of one still
// going could reach another's switcher; N moves on with each switcher of the process.
class LoopbackSwitcher {
public:
    explicit LoopbackSwitcher(const sim::Topology& t) : m_topology(t)
    {
        const unsigned pid = unsigned(getpid());
        const std::string prefix =
            "127." + std::to_string(1 + (pid >> 8) % 254) + "." + std::to_string(pid & 0xFF) + ".";
        static int next = 0;
        for (int attempt = 0; attempt < 60 && m_address.empty(); ++attempt) {
            const std::string address = prefix + std::to_string(2 + (next++ % 250));
            if (start(address))
                m_address = address;
        }
    }
    ~LoopbackSwitcher() { stop(); }

    bool ok() const { return !m_address.empty() && m_sim; }
    const std::string& address() const { return m_address; }
    sim::SimSwitcher& sim() { return *m_sim; }
    void stop()
    {
        m_answers.reset();
        if (m_sim)
            m_sim->Stop();
        m_sim.reset();
    }
    // A new switcher at the same address.
    bool restart()
    {
        stop();
        return start(m_address);
    }

private:
    bool start(const std::string& address)
    {
        m_sim = std::make_unique<sim::SimSwitcher>(m_topology);
        sim::InstallRootAnswers(*m_sim);
        m_answers = std::make_unique<sim::SimAllAnswers>(*m_sim, m_topology);
        if (m_sim->Start(9910, address))
            return true;
        m_answers.reset();
        m_sim.reset();
        return false;
    }

    sim::Topology m_topology;
    std::unique_ptr<sim::SimSwitcher> m_sim;
    std::unique_ptr<sim::SimAllAnswers> m_answers;
    std::string m_address;
};

inline void SeedSettings(const std::string& address, int stillIndex = 0)
{
    App();
    QSettings s;
    s.setValue("VynSwitcherExportAddress", QString::fromStdString(address));
    s.setValue("VynSwitcherExportStillIndex", stillIndex);
    s.sync();
}

// One pass of the host's selectors over a document: prepare, start (the driver works the dialog),
// continue when start succeeded, finish.
struct SelectorRun {
    int16_t prepare = 0x7777, start = 0x7777, cont = 0x7777, finish = 0x7777;
    intptr_t dataAfterStart = 0, dataAfter = 0;
    exporthost::Counters counters;
    QStringList failures;
    std::vector<std::pair<QString, QString>> errorBoxes;
    QStringList spinnerEvents;
    bool driverFinished = false;
};

inline SelectorRun RunSelectors(const exporthost::DocumentSpec& spec, const std::function<void(exporthost::DialogDriver&)>& steps)
{
    App();
    SelectorRun run;
    exporthost::HostDocument doc(spec);
    exporthost::resetCounters();
    exporthost::DialogDriver driver;
    steps(driver);
    driver.start();
    intptr_t data = 0;
    run.prepare = Plugin().call(kExportSelectorPrepare, doc.record(), &data);
    run.start = Plugin().call(kExportSelectorStart, doc.record(), &data);
    run.dataAfterStart = data;
    if (run.start == 0)
        run.cont = Plugin().call(kExportSelectorContinue, doc.record(), &data);
    if (data)
        run.finish = Plugin().call(kExportSelectorFinish, doc.record(), &data);
    run.dataAfter = data;
    // Error boxes shown after the dialog closed are still collected.
    testsupport::waitUntil([&] { return driver.finished(); }, 2000);
    run.counters = exporthost::counters();
    run.failures = driver.failures();
    run.errorBoxes = driver.errorBoxes();
    run.spinnerEvents = driver.spinnerEvents();
    run.driverFinished = driver.finished();
    return run;
}

} // namespace exporttest
