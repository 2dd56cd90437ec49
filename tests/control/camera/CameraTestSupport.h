// The camera tests' session: the simulated switcher with camera control, connected through the real
// library, the relay and a wrapper over it, the client's camera commands decoded from the
// simulator's recording, and camera reports made on the switcher's side.
#pragma once

#include "APICameraControl.h"
#include "AtomBytes.h"
#include "CatalogueAtoms.h"
#include "DeviceAnswers.h"
#include "SimSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace cameratest {

inline sim::Topology cameraTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.cameraControl = true;
    return t;
}

// One "CCmd" (or "CCdo") the client sent: device, address, operation (0 assign, 1 relative),
// wire data type, the values of its array and the simulator's arrival time.
struct Command {
    int device = 0, category = 0, parameter = 0, operation = 0, type = 0;
    std::vector<int64_t> values;
    sim::Clock::time_point time;
    std::string address() const { return std::to_string(category) + "." + std::to_string(parameter); }
};

inline int64_t signExtend(uint64_t v, size_t bytes)
{
    if (bytes >= 8)
        return int64_t(v);
    const uint64_t sign = uint64_t(1) << (bytes * 8 - 1);
    v &= (sign << 1) - 1;
    return int64_t(v ^ sign) - int64_t(sign);
}

inline Command decodeCommand(const sim::RecordedAtom& a)
{
    static const size_t kElement[4] = {1, 2, 4, 8};
    Command c;
    c.time = a.time;
    c.device = sim::Get8(a.bytes, 8);
    c.category = sim::Get8(a.bytes, 9);
    c.parameter = sim::Get8(a.bytes, 10);
    c.operation = sim::Get8(a.bytes, 11);
    c.type = sim::Get8(a.bytes, 12);
    size_t counts[4];
    for (int i = 0; i < 4; ++i)
        counts[i] = sim::Get16(a.bytes, 14 + 2 * size_t(i));
    const sim::CameraArrayLayout l = sim::CameraLayout(counts);
    const int array = sim::CameraArrayOf(uint8_t(c.type));
    if (array < 0 || l.size > a.bytes.size())
        return c;
    for (size_t i = 0; i < counts[array]; ++i) {
        uint64_t v = 0;
        for (size_t k = 0; k < kElement[array]; ++k)
            v = (v << 8) | sim::Get8(a.bytes, l.offset[array] + i * kElement[array] + k);
        c.values.push_back(signExtend(v, kElement[array]));
    }
    return c;
}

class CameraSession : public testsupport::SimSession {
public:
    explicit CameraSession(const sim::Topology& t = cameraTopology()) : testsupport::SimSession(t)
    {
        if (!m_root)
            return;
        IVynSwitcherCameraControl* c = nullptr;
        if (m_root->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&c)) == S_OK)
            m_camera = c;
    }
    ~CameraSession()
    {
        if (m_camera)
            m_camera->Release();
    }
    IVynSwitcherCameraControl* camera() const { return m_camera; }

    std::vector<Command> commands(const char (&code)[5] = "CCmd")
    {
        std::vector<Command> out;
        for (const sim::RecordedAtom& a : m_sim.atoms(sim::FourCC(code)))
            out.push_back(decodeCommand(a));
        return out;
    }
    bool waitForCommands(size_t n, int ms = 3000, const char (&code)[5] = "CCmd")
    {
        return m_sim.WaitForAtomCount(n, sim::Millis(ms), sim::FourCC(code));
    }
    // A report made on the switcher's side (the relay caches it and notifies "pmvc").
    void report(uint8_t device, uint8_t category, uint8_t parameter, uint8_t type, std::vector<int64_t> values,
                const size_t* counts = nullptr)
    {
        sim::SimCameraParameter p;
        p.device = device;
        p.category = category;
        p.parameter = parameter;
        p.type = type;
        p.values = std::move(values);
        m_sim.SendAtom(sim::BuildCameraParameterAtom(p, counts));
    }
    // Waits until the relay holds the parameter (any type).
    bool waitForCached(uint32_t device, uint32_t category, uint32_t parameter, int ms = 3000)
    {
        return testsupport::waitUntil(
            [&] {
                uint32_t type = 0, count = 0;
                return m_camera->GetParameterInfo(device, category, parameter, &type, &count) == S_OK;
            },
            ms);
    }

private:
    IVynSwitcherCameraControl* m_camera = nullptr;
};

inline int64_t fixed(double v) { return int64_t(v * 2048.0); }

} // namespace cameratest
