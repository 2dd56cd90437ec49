// Fuzzes the macro pool and macro control: arbitrary received macro messages go through the
// client parser (or, for properties, straight to the pool in host order with an exact size
// field) into a root built from a simulated initial state; getters read every slot afterwards.
// The first byte picks the code and the path, the rest is the message body.
#include "CVynSwitcherMacroPool.h"
#include "MacroAnswers.h"
#include "ObjectsFuzz.h"
#include "VynMacroFactory.h"

#include <cstring>
#include <vector>

namespace {

const char* const kCodes[] = {"_MAC", "MPrp", "MRPr", "MRcS"};

using fuzzobjects::Feed;

CVynSwitcher* Root()
{
    static CVynSwitcher* root = [] {
        sim::Topology t = sim::Topology::T0(4);
        t.macros = 20;
        CVynSwitcher* r = fuzzobjects::MakeRoot(VynInstallMacroFeatures, t);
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

// Properties go, with the first byte's top bit, straight to the pool in host order with an
// exact size field; everything else through the parser.
void FeedMacro(CVynSwitcher* root, const uint8_t* data, const char* code, std::vector<uint8_t>& atom)
{
    const size_t total = atom.size();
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzobjects::FeedAndRead(data, size, kCodes, Root, ReadEverything, FeedMacro);
}
