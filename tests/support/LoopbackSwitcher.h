// A simulated switcher with its full answer set on a loopback address of its own at the standard
// port 9910, for clients that take an address without a port (the export plug-in's dialog).
// Header-only.
#pragma once

#include "AllAnswers.h"
#include "InitialState.h"
#include "SimSwitcher.h"

#include <unistd.h>

#include <memory>
#include <string>

namespace testsupport {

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

} // namespace testsupport
