// Shared parts of the export plug-in tests: the plug-in loaded once per process, a simulated
// switcher on its own loopback address at the standard port, settings seeded with that address,
// and one run of the host's selectors with a dialog driver. Header-only.
#pragma once

#include "DialogDriver.h"
#include "ExportHost.h"
#include "LoopbackSwitcher.h"
#include "SimSession.h"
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

using testsupport::LoopbackSwitcher;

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
