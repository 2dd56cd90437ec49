// Fuzzes the macro pool and macro control: arbitrary received macro messages go through the
// client parser (or, for properties, straight to the pool in host order with an exact size
// field) into a root built from a simulated initial state; getters read every slot afterwards.
// The first byte picks the code and the path, the rest is the message body.
#include "CVynSwitcher.h"
#include "CVynSwitcherMacroPool.h"
#include "InitialState.h"
#include "MacroAnswers.h"
#include "TyvClientAtomParser.h"
#include "VynMacroFactory.h"

#include <cstring>
#include <vector>

namespace {

const char* const kCodes[] = {"_MAC", "MPrp", "MRPr", "MRcS"};

void Feed(CVynSwitcher* root, std::vector<uint8_t> atom)
{
    TyvClientAtomParser(root, nullptr, uint16_t(atom.size()), atom.data());
}

CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        VynInstallMacroFeatures();
        CVynSwitcher* r = CVynSwitcher::CreateInstance();
        r->SetSendHookForTesting([](const uint8_t*, uint16_t) { return HRESULT(0); });
        sim::Topology t = sim::Topology::T0(4);
        t.macros = 20;
        for (sim::Bytes& a : sim::BuildInitialState(t))
            Feed(r, a);
        Feed(r, sim::BuildMacroProperties(3, true, false, "Opener", "Cut"));
        return r;
    }();
    return root;
}

void ReadEverything(CVynSwitcher* root)
{
    IVynSwitcherMacroPool* pool = nullptr;
    if (root->QueryInterface(IID_IVynSwitcherMacroPool, reinterpret_cast<LPVOID*>(&pool)) == 0) {
        uint32_t count = 0;
        pool->GetMaxCount(&count);
        bool b;
        for (uint32_t i = 0; i <= count && i < 300; ++i) {
            pool->IsValid(i, &b);
            pool->HasUnsupportedOps(i, &b);
            CFStringRef s = nullptr;
            if (pool->GetName(i, &s) == 0)
                CFRelease(s);
            if (pool->GetDescription(i, &s) == 0)
                CFRelease(s);
        }
        pool->Release();
    }
    IVynSwitcherMacroControl* control = nullptr;
    if (root->QueryInterface(IID_IVynSwitcherMacroControl, reinterpret_cast<LPVOID*>(&control)) == 0) {
        uint32_t status, index;
        bool loop;
        control->GetRunStatus(&status, &loop, &index);
        control->GetRecordStatus(&status, &index);
        control->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2000)
        return 0;
    CVynSwitcher* root = Root();
    const char* code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    const size_t total = 8 + (size - 1);
    std::vector<uint8_t> atom(total);
    atom[0] = uint8_t(total >> 8);
    atom[1] = uint8_t(total);
    std::memcpy(atom.data() + 4, code, 4);
    if (size > 1)
        std::memcpy(atom.data() + 8, data + 1, size - 1);
    if ((data[0] & 0x80) && std::strcmp(code, "MPrp") == 0 && total >= 16) {
        // Host order as the root hands it on, size field exact.
        const uint16_t hostSize = uint16_t(total);
        const uint32_t hostCode = VynFourCC("MPrp");
        std::memcpy(atom.data(), &hostSize, 2);
        std::memcpy(atom.data() + 4, &hostCode, 4);
        IVynSwitcherMacroPool* pool = nullptr;
        if (root->QueryInterface(IID_IVynSwitcherMacroPool, reinterpret_cast<LPVOID*>(&pool)) == 0) {
            static_cast<CVynSwitcherMacroPool*>(pool)->HandleRoutedAtom(hostCode, atom.data());
            pool->Release();
        }
    } else {
        Feed(root, atom);
    }
    ReadEverything(root);
    return 0;
}
