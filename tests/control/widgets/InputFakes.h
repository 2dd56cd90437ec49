// A switcher with a fixed list of inputs, built from the generated test doubles: each input answers
// its id, port type, availability and names, and a rename notifies the input's callbacks as the
// library does.
#pragma once

#include "FakeInterfaces.h"
#include "VynSwitcherInterfaceIds.h"

#include <QString>

#include <memory>
#include <vector>

// What one fake input answers. A null name makes its getter fail, while an empty string succeeds
// with an empty text; fallbacks need both cases.
struct FakeInputSpec {
    long long id;
    const char* longName;
    const char* shortName;
    uint32_t portType;
    uint32_t availability;
};

class FakeInput : public Fake_IVynSwitcherInput {
public:
    explicit FakeInput(const FakeInputSpec& s)
    {
        stub("GetInputId", S_OK, {QVariant::fromValue<int64_t>(s.id)});
        stub("GetPortType", S_OK, {QVariant::fromValue<uint32_t>(s.portType)});
        stub("GetInputAvailability", S_OK, {QVariant::fromValue<uint32_t>(s.availability)});
        setNames(s.longName, s.shortName);
    }
    // Changes the answers without telling anyone; a test that wants callbacks to react calls
    // notify() afterwards.
    void setNames(const char* longName, const char* shortName)
    {
        if (longName)
            stub("GetLongName", S_OK, {QString::fromUtf8(longName)});
        else
            stub("GetLongName", E_FAIL);
        if (shortName)
            stub("GetShortName", S_OK, {QString::fromUtf8(shortName)});
        else
            stub("GetShortName", E_FAIL);
    }
    // A rename made on the switcher: the library reports the long-name event.
    void rename(const char* longName)
    {
        // The stub is changed before the event goes out, so a callback that reads the name back
        // gets the new one.
        stub("GetLongName", S_OK, {QString::fromUtf8(longName)});
        notify(uint32_t(VynFourCC("lgnm")));
    }
};

class FakeInputIterator : public FakeIterator<IVynSwitcherInputIterator, IVynSwitcherInput> {
public:
    using FakeIterator::FakeIterator;
    HRESULT STDMETHODCALLTYPE GetById(VynSwitcherInputId, IVynSwitcherInput**) override { return E_NOTIMPL; }
};

// Owns its inputs and the iterators it hands out, so pointers obtained from it are valid only
// while it lives.
class FakeSwitcher : public Fake_IVynSwitcher {
public:
    explicit FakeSwitcher(const std::vector<FakeInputSpec>& specs)
    {
        // Inputs are held by pointer, so their addresses stay the same while the vector grows.
        for (const FakeInputSpec& s : specs)
            inputs.push_back(std::make_unique<FakeInput>(s));
    }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        // Any interface other than the input iterator fails too, and on failure the output pointer
        // is left untouched.
        if (failIterator || !VynIsEqualIID(iid, IID_IVynSwitcherInputIterator))
            return E_FAIL;
        std::vector<IVynSwitcherInput*> list;
        for (auto& in : inputs)
            list.push_back(in.get());
        // Each call adds an iterator and keeps it, so earlier ones stay usable.
        iterators.push_back(std::make_unique<FakeInputIterator>(list));
        *out = iterators.back().get();
        return S_OK;
    }
    FakeInput& input(size_t i) { return *inputs.at(i); }

    bool failIterator = false;
    std::vector<std::unique_ptr<FakeInput>> inputs;
    // Declared after the inputs and so destroyed before them, while the inputs they point at still
    // exist.
    std::vector<std::unique_ptr<FakeInputIterator>> iterators;
};

constexpr uint32_t kExtn = VynFourCC("extn");
constexpr uint32_t kAuxo = VynFourCC("auxo");
constexpr uint32_t kMpfl = VynFourCC("mpfl");
