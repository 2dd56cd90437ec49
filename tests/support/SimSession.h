// A session with the simulated switcher for tests on the Qt event loop: the real library loaded at
// run time (the build tree's unless the environment names another), the simulator with its full
// answer set, the library's root connected to it, and the waits of Waits.h. Header-only.
#pragma once

#include "AllAnswers.h"
#include "InitialState.h"
#include "PlatformPaths.h"
#include "SimSwitcher.h"
#include "TestFolder.h"
#include "VynSwitcherAPI.h"
#include "Waits.h"

#include <QSettings>
#include <QTemporaryDir>
#if __has_include(<QApplication>) // programs that link Qt Widgets
#include <QApplication>
#define IXOR_TEST_HAS_QAPPLICATION 1
#endif

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

#ifdef IXOR_TEST_HAS_QAPPLICATION
// The one QApplication of a test program that makes it on first use, its settings store in a
// folder of the program's own. `name` must outlive the program (a literal).
inline QApplication& sharedApp(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static const ProgramFolder config("settings");
    static QApplication* a = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        return new QApplication(argc, argv);
    }();
    return *a;
}
#endif

// The library's discovery object (a reference for the caller), null when the library or its entry
// point cannot be loaded; `where` receives the place tried.
inline IVynSwitcherDiscovery* loadDiscovery(std::string* where = nullptr)
{
    // Found by the platform layer, which knows the build tree: no source that includes this header
    // names the clone, so ccache serves it to another clone. Processes the test starts get it too.
    const std::string path = Vyn::Platform::path(Vyn::Platform::Location::ApiBundle);
    setenv(Vyn::Platform::environmentVariable(Vyn::Platform::Location::ApiBundle), path.c_str(), 0);
    if (where)
        *where = path;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(dlsym(handle, kVynSwitcherDiscoveryEntryPoint));
    return entry ? entry() : nullptr;
}

// Connects the library to the simulator at `address` ("host:port"). Returns an empty text and the
// root in `root` (a reference for the caller), or what failed with `root` null.
// `failReason`, when given, receives the library's reason for a failed connection.
inline std::string connectToAddress(const std::string& address, IVynSwitcher** root, uint32_t* failReason = nullptr)
{
    *root = nullptr;
    std::string where;
    IVynSwitcherDiscovery* discovery = loadDiscovery(&where);
    if (!discovery)
        return "cannot load " + where;
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    uint32_t reason = 0;
    std::string error;
    if (discovery->ConnectTo(text, root, &reason) != S_OK) {
        if (failReason)
            *failReason = reason;
        error = "connect failed, reason " + std::to_string(reason);
        if (*root)
            (*root)->Release();
        *root = nullptr;
    } else if (!*root) {
        error = "connect gave no switcher";
    }
    CFRelease(text);
    discovery->Release();
    return error;
}

// The same for the simulator on 127.0.0.1:`port`.
inline std::string connectToSimulator(uint16_t port, IVynSwitcher** root, uint32_t* failReason = nullptr)
{
    return connectToAddress("127.0.0.1:" + std::to_string(port), root, failReason);
}

// The same for a simulator of the caller's: the root (a reference for the caller), or null with
// what failed in `error`.
inline IVynSwitcher* connectToSimulator(const sim::SimSwitcher& s, std::string& error)
{
    IVynSwitcher* root = nullptr;
    error = connectToSimulator(s.port(), &root);
    return root;
}

// A barrier on the way to the switcher: true once every command `root` sent before the call has
// reached `sim`'s record. A time code request goes out behind them and is awaited; the session
// delivers in order. (The request is recorded too.) A wait before a clear of the record: a widget
// that shows a value may do so before the commands of the same step have gone out or arrived.
inline bool sentCommandsArrived(IVynSwitcher* root, sim::SimSwitcher& sim, int ms = 5000)
{
    const uint32_t request = sim::FourCC("TiRq");
    const size_t before = sim.atomCount(request);
    return root && root->RequestTimeCode() == S_OK && sim.WaitForAtomCount(before + 1, sim::Millis(ms), request);
}

// The simulated switcher with its full answer set, connected through the library. Tests derive
// their own connection from it; members stay reachable to them.
class SimSession {
public:
    explicit SimSession(const sim::Topology& t, const sim::SimOptions& options = sim::SimOptions())
        : m_sim(t, options)
    {
        sim::InstallRootAnswers(m_sim);
        m_answers = std::make_unique<sim::SimAllAnswers>(m_sim, t);
        if (!m_sim.Start()) {
            m_error = "simulator: " + m_sim.error();
            return;
        }
        uint32_t reason = 0;
        m_error = connectToSimulator(m_sim.port(), &m_root, &reason);
        // The library gives a switcher a few seconds to send its state: a machine loaded past
        // that (a sanitizer build among other suites) times a connection out now and then. The
        // simulator serves a second client beside the first.
        if (!m_root && (reason == sim::FourCC("cfnr") || reason == sim::FourCC("cfst"))) {
            std::fprintf(stderr, "SimSession: %s; connecting once more\n", m_error.c_str());
            m_error = connectToSimulator(m_sim.port(), &m_root);
        }
    }
    ~SimSession()
    {
        if (m_root)
            m_root->Release();
        m_answers.reset();
        m_sim.Stop();
    }
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    bool ok() const { return m_root != nullptr; }
    const std::string& error() const { return m_error; }
    IVynSwitcher* root() const { return m_root; }
    sim::SimSwitcher& sim() { return m_sim; }
    // A barrier on the way to the switcher: true once every command the library sent before the
    // call has been recorded. A time code request goes out behind them and is awaited; the
    // session delivers in order. (The request is recorded too, and the switcher answers it.)
    bool commandsArrived(int ms = 5000) { return sentCommandsArrived(m_root, m_sim, ms); }

protected:
    sim::SimSwitcher m_sim;
    std::unique_ptr<sim::SimAllAnswers> m_answers;
    IVynSwitcher* m_root = nullptr;
    std::string m_error;
};

} // namespace testsupport
