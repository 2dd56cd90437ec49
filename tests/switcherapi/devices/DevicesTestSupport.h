// A root with the external-device objects, fed switcher messages through the client parser, its
// sends caught on the way out; and one subscriber that records the events of every device object.
#pragma once

#include "CatalogueAtoms.h"
#include "DeviceAnswers.h"
#include "RootTestSupport.h"
#include "VynDevicesFactory.h"
#include "VynSwitcherDevicesAPI.h"

#include <algorithm>
#include <string>
#include <vector>

namespace devicestest {

using sim::Bytes;
using switchertest::Code;
using switchertest::WaitFor;

// Events: camera "pmvc:1.0.3"; recorder "emsC", errors "!eeuk"; clips "eciC:2"; port "spfc".
class Recorder : public switchertest::TestCallback<IVynSwitcherCameraControlCallback, IVynSwitcherQuadrelCallback,
                                                   IVynSwitcherQuadrelClipCallback, IVynSwitcherSerialPortCallback>,
                 public switchertest::EventTexts {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, uint32_t d, uint32_t c, uint32_t p) override
    {
        Add(Code(e) + ":" + std::to_string(d) + "." + std::to_string(c) + "." + std::to_string(p));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e) override
    {
        Add(Code(e));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyError(uint32_t e) override
    {
        Add("!" + Code(e));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, int64_t clip) override
    {
        Add(Code(e) + ":" + std::to_string(clip));
        return S_OK;
    }
};

// A small switcher with camera control, a serial port with PTZ and two disk recorders.
inline sim::Topology DeviceTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.cameraControl = true;
    t.serialPort = 1;
    t.serialPtz = true;
    t.quadrelRecorders = 2;
    return t;
}

inline Bytes Atom(const std::string& code, const std::map<std::string, uint64_t>& values,
                  const std::map<std::string, std::string>& texts = {})
{
    Bytes a = sim::BuildCatalogueAtom(code, values, texts);
    EXPECT_FALSE(a.empty()) << code;
    return a;
}

inline std::string TC(uint8_t sign, uint8_t h, uint8_t m, uint8_t s, uint8_t f)
{
    return std::string{char(sign), char(h), char(m), char(s), char(f)};
}

class DeviceRoot : public switchertest::RootFixture<VynInstallDeviceFeatures> {
protected:
    // The initial state without the device state of the dump (cameras, port, decks' own
    // reports): tests feed that themselves when they want it.
    void Connect(const sim::Topology& t = DeviceTopology())
    {
        // The dump without the devices' own state: each recorder only with its blank reports.
        const std::vector<Bytes> devices = sim::BuildDeviceState(t);
        for (const Bytes& a : sim::BuildInitialState(t)) {
            if (std::find(devices.begin(), devices.end(), a) != devices.end())
                continue;
            if (sim::AtomCode(a) == sim::FourCC("InCm"))
                for (uint8_t q = 0; q < t.quadrelRecorders; ++q)
                    for (const char* code : {"RXMS", "RXCC", "RXSS", "RXCP"})
                        Feed(sim::BuildCatalogueAtom(code, {{"index", q}}));
            Feed(a);
        }
    }
    IVynSwitcherCameraControl* Camera()
    {
        IVynSwitcherCameraControl* c = nullptr;
        EXPECT_EQ(root->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&c)), S_OK);
        if (c)
            c->Release(); // the root's own reference keeps it
        return c;
    }
    IVynSwitcherQuadrel* Quadrel(int64_t id)
    {
        IVynSwitcherQuadrelIterator* it = nullptr;
        EXPECT_EQ(root->GetQuadrelIterator(&it), S_OK);
        IVynSwitcherQuadrel* q = nullptr;
        if (it) {
            it->GetById(id, &q);
            it->Release();
        }
        if (q)
            q->Release();
        return q;
    }
    IVynSwitcherSerialPort* Port()
    {
        IVynSwitcherSerialPortIterator* it = nullptr;
        EXPECT_EQ(root->GetSerialPortIterator(&it), S_OK);
        IVynSwitcherSerialPort* p = nullptr;
        if (it) {
            it->Next(&p);
            it->Release();
        }
        if (p)
            p->Release();
        return p;
    }
};

} // namespace devicestest
