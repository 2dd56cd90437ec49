// Fuzzes the external-device objects: arbitrary camera parameter reports, recorder and serial
// port messages reach a root built from a simulated initial state, through the client parser or,
// for camera reports with the top bit of the first byte set, straight into the relay (past the
// parser's size rule). The first byte picks the message code, the rest is its body; every
// parameter and recorder getter runs after each message.
#include "CVynSwitcherCameraControl.h"
#include "ObjectsFuzz.h"
#include "VynDevicesFactory.h"
#include "VynSwitcherDevicesAPI.h"

#include <cstring>
#include <vector>

namespace {

// Builds one device message per input, delivers it by one of two routes to a root kept across
// inputs, then reads the camera parameters, recorders and clips back. Usually the message is laid
// out in wire order and parsed; with the top bit set it is laid out in host order and handed to
// the camera object itself. Repeating "CCdP" gives it 4 of the 12 table slots, and a first byte of
// 22 picks index 10, "RXCE".
const char* const kCodes[] = {"CCdP", "CCdP", "CCdP", "CCdP", "CCst", "RXMS", "RXCC",
                              "RXCS", "RXSS", "RXCP", "RXCE", "SPtM"};

using fuzzobjects::Feed;

CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        sim::Topology t = sim::Topology::T0(4);
        t.cameraControl = true;
        t.serialPort = 1;
        t.quadrelRecorders = 2;
        return fuzzobjects::MakeRoot(VynInstallDeviceFeatures, t);
    }();
    return root;
}

// Returns a borrowed pointer that callers must not release, or null when the root does not offer
// the interface.
IVynSwitcherCameraControl* Camera(CVynSwitcher* root)
{
    IVynSwitcherCameraControl* c = nullptr;
    if (root->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&c)) != 0)
        return nullptr;
    c->Release(); // the root keeps it
    return c;
}

void ReadEverything(CVynSwitcher* root)
{
    if (IVynSwitcherCameraControl* c = Camera(root)) {
        IVynSwitcherCameraControlParameterIterator* it = nullptr;
        if (c->CreateIterator(IID_IVynSwitcherCameraControlParameterIterator, reinterpret_cast<LPVOID*>(&it)) == 0) {
            uint32_t d, k, p;
            while (it->Next(&d, &k, &p) == 0) {
                uint32_t type = 0, count = 0;
                c->GetParameterInfo(d, k, p, &type, &count);
                // All the getters write over the same storage, at most 64 elements of 8 bytes, and
                // the contents are not read back.
                union {
                    bool b[64];
                    int8_t s8[64];
                    int16_t s16[64];
                    int32_t s32[64];
                    int64_t s64[64];
                    double f[64];
                } v;
                // The count is passed by pointer and a call may change it, so it is set back to
                // the capacity of 64 before each getter.
                uint32_t n = 64;
                c->GetFlags(d, k, p, &n, v.b);
                n = 64;
                c->GetInt8s(d, k, p, &n, v.s8);
                n = 64;
                c->GetInt16s(d, k, p, &n, v.s16);
                n = 64;
                c->GetInt32s(d, k, p, &n, v.s32);
                n = 64;
                c->GetInt64s(d, k, p, &n, v.s64);
                n = 64;
                c->GetFloats(d, k, p, &n, v.f);
                CFStringRef s = nullptr;
                // On success the string belongs to the caller, so it is released here; on failure
                // there is nothing to release.
                if (c->GetString(d, k, p, &s) == 0)
                    CFRelease(s);
            }
            it->Release();
        }
    }
    IVynSwitcherQuadrelIterator* qi = nullptr;
    if (root->GetQuadrelIterator(&qi) == 0) {
        IVynSwitcherQuadrel* q = nullptr;
        while (qi->Next(&q) == 0) {
            uint32_t u;
            uint16_t h;
            uint8_t m, s, f;
            q->GetConnectionStatus(&u);
            q->GetPlayerState(&u);
            // The index range is fixed, not taken from the recorder, so it does not depend on what
            // the message reported.
            for (uint32_t i = 0; i < 34; ++i)
                q->GetStorageMediaState(i, &u);
            q->GetCurrentClipTime(&h, &m, &s, &f);
            // These calls change or command the recorder instead of reading it, with extreme
            // values such as 255 hours and 200 frames. What they send is dropped by the hook
            // MakeRoot installed.
            q->SetCurrentClipTime(1, 2, 3, 4);
            q->SetCurrentTimelineTime(255, 59, 59, 200);
            q->Jog(-255);
            IVynSwitcherQuadrelClipIterator* ci = nullptr;
            if (q->CreateIterator(IID_IVynSwitcherQuadrelClipIterator, reinterpret_cast<LPVOID*>(&ci)) == 0) {
                IVynSwitcherQuadrelClip* clip = nullptr;
                while (ci->Next(&clip) == 0) {
                    CFStringRef name = nullptr;
                    if (clip->GetName(&name) == 0)
                        CFRelease(name);
                    clip->GetTimelineEnd(&h, &m, &s, &f);
                    clip->Release();
                }
                ci->Release();
            }
            q->Release();
        }
        qi->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2000)
        return 0;
    CVynSwitcher* root = Root();
    const bool direct = (data[0] & 0x80) != 0;
    const char* code = direct ? "CCdP" : kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    size_t total = 8 + (size - 1);
    // Without the parser, nothing else makes up a short message here. A 5-byte input would give 8
    // + 4 = 12 bytes, so it is raised to 24 and the vector leaves the added bytes zero.
    if (direct && total < 24)
        total = 24;
    std::vector<uint8_t> atom(total);
    std::memcpy(atom.data() + 4, code, 4);
    if (size > 1)
        std::memcpy(atom.data() + 8, data + 1, size - 1);
    if (direct) {
        // Host order, as the relay sees a message the parser has converted.
        const uint16_t n = uint16_t(total);
        // Length and code are rewritten as native integers, replacing the code characters copied
        // above; the body stays as the input gave it.
        std::memcpy(atom.data(), &n, 2);
        const uint32_t c = TyvAtomCameraControlCommandProperties::kCode;
        std::memcpy(atom.data() + 4, &c, 4);
        if (IVynSwitcherCameraControl* camera = Camera(root))
            static_cast<CVynSwitcherCameraControl*>(camera)->HandleAtomCameraControlCommandProperties(
                reinterpret_cast<const TyvAtomCameraControlCommandProperties*>(atom.data()));
    } else {
        // The wire length is big-endian: a total of 300 is stored as 0x01, 0x2C.
        atom[0] = uint8_t(total >> 8);
        atom[1] = uint8_t(total);
        Feed(root, atom);
    }
    // Runs after both routes, so a value stored past the parser is read through the same getters
    // as a parsed one.
    ReadEverything(root);
    return 0;
}
