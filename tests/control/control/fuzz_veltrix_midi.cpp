// Fuzz target: arbitrary sequences of surface functions, strips and values, switcher reports,
// stubbed source values and configuration changes fed to the Veltrix surface binding over fake
// mixer objects. Five bytes per step: kind, function or event, strip or source, value (16 bits,
// little-endian). Whatever happens, the surface only gets values in its ranges and the sources
// only get gains, pans and mix options they accept.
#include "VeltrixMidiFakes.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdlib>

namespace {

using namespace veltrixmidi;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkCalls(const std::vector<std::unique_ptr<FakeSource>>& sources, FakeMixer& mixer)
{
    for (const auto& s : sources) {
        for (const FakeCall& c : s->calls()) {
            const double v = c.inputs.value(0).toDouble();
            if (c.name == "SetFaderGain")
                check((std::isinf(v) && v < 0) || (v >= -100.0001 && v <= 10.0001));
            else if (c.name == "SetPan")
                check(std::isfinite(v) && v >= -100 && v <= 100 && v == std::round(v));
            else if (c.name == "SetMixOption")
                check(v == 1 || v == 2 || v == 4);
        }
        s->clearCalls();
    }
    for (const FakeCall& c : mixer.calls())
        if (c.name == "SetMasterOutFaderGain") {
            const double v = c.inputs.value(0).toDouble();
            check((std::isinf(v) && v < 0) || (v >= -100.0001 && v <= 10.0001));
        }
    mixer.clearCalls();
}

void checkUpdates(RecordingBinding& b)
{
    for (const Update& u : b.take()) {
        const int fn = std::get<0>(u), channel = std::get<1>(u), value = std::get<2>(u);
        check(channel >= 0 && channel <= 8);
        if (fn == MidiFnFader)
            check(value >= -8192 && value <= 8191);
        else if (fn == MidiFnVPot)
            check((value >= -5 && value <= 5) || value == 255);
        else if (fn == MidiFnBank)
            check(value >= 1 && value <= 256);
        else
            check(value == 0 || value == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_veltrix_midi";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    if (size > 5 * 400)
        size = 5 * 400;

    FakeWorld w({2, 3, 1, 4, 2, 3});
    RecordingBinding b;
    b.setInterface(&w.mixer);
    static const uint32_t events[] = {VynFourCC("fdgC"), VynFourCC("panC"), VynFourCC("mxoC"),
                                      VynFourCC("isaC"), VynFourCC("cfgC"), VynFourCC("zzzz")};
    for (size_t i = 0; i + 5 <= size; i += 5) {
        const uint8_t kind = data[i] % 7, a = data[i + 1], strip = data[i + 2];
        const int16_t value = int16_t(uint16_t(data[i + 3] | (data[i + 4] << 8)));
        FakeSource& source = *w.sources[strip % w.sources.size()];
        switch (kind) {
        case 0:
            b.onControlSurfaceFn(MidiControlSurfaceFn(a % 12), strip, value);
            break;
        case 1:
            source.notify(events[a % 6]);
            break;
        case 2: // a source's values at the switcher, extreme ones included
            if (a % 4 == 0)
                source.stub("GetFaderGain", 0, {value / 100.0 * (a & 0x80 ? 1e6 : 1)});
            else if (a % 4 == 1)
                source.stub("GetPan", 0, {a & 0x80 ? std::nan("") : value / 100.0});
            else if (a % 4 == 2)
                source.stub("GetMixOption", 0, {uint32_t(value)});
            else
                source.stub("IsActive", a & 0x40 ? E_FAIL : 0, {bool(value & 1)});
            break;
        case 3: { // an input keeps fewer or more of its sources, and reports it
            FakeInput& in = *w.inputs[a % w.inputs.size()];
            std::vector<FakeSource*> keep;
            for (size_t k = 0; k < size_t(strip % 5); ++k)
                keep.push_back(w.sources[(a + k) % w.sources.size()].get());
            in.setSources(keep);
            in.notify(VynFourCC("cfgC"));
            break;
        }
        case 4:
            QCoreApplication::processEvents();
            break;
        case 5:
            w.mixer.notify(events[a % 6]);
            w.mixer.stub("GetMasterOutFaderGain", 0, {value / 10.0});
            break;
        default:
            w.inputs[a % w.inputs.size()]->failSourceIterator(value & 1);
            if (strip & 1)
                b.setInterface(&w.mixer);
            break;
        }
        checkUpdates(b);
        checkCalls(w.sources, w.mixer);
    }
    QCoreApplication::processEvents();
    b.disconnect();
    checkUpdates(b);
    for (const auto& s : w.sources)
        check(s->subscriberCount() == 0);
    return 0;
}
