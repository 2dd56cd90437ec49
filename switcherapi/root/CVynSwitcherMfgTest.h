// Members of the root that share its identity and reference count: the manufacturing tests
// ("MfgT" out, "MfgR" results to the subscribers) and the saving and clearing of the start-up
// settings ("SRsv", "SRcl").
#pragma once

#include "CallbackList.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherRootFeaturesAPI.h"

#include <memory>

class CVynSwitcherMfgTest final : public IVynSwitcherMfgTest, public VynFeature {
public:
    explicit CVynSwitcherMfgTest(const VynFeatureArgs& args) : VynFeature(args) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE PerformTest(uint32_t testCode, uint32_t value) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMfgTestCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMfgTestCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMfgTest*>(this); }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    // Test codes and protocol numbers 0-15; false for anything else.
    static bool TestNumber(uint32_t code, uint8_t& number);
    static bool TestCode(uint8_t number, uint32_t& code);
    // Whether results of this test number are passed on (not for 6, 13 or above 15).
    static bool IsReported(uint8_t number) { return number <= 15 && ((0xDFBFu >> number) & 1u); }

private:
    CallbackList<IVynSwitcherMfgTestCallback> mSubscribers;
};

class CVynSwitcherSaveRecall final : public IVynSwitcherSaveRecall, public VynFeature {
public:
    explicit CVynSwitcherSaveRecall(const VynFeatureArgs& args) : VynFeature(args) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Save(uint32_t kind) override;
    HRESULT STDMETHODCALLTYPE Clear(uint32_t kind) override;

    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherSaveRecall*>(this); }
    void HandleRoutedAtom(uint32_t, void*) override {}

private:
    // "SRsv" or "SRcl" for the start-up state, the only kind there is.
    template <class A> HRESULT SendSettings(uint32_t kind);
};

// Makes the root's manufacturing-test and save/recall members; null for other kinds.
std::unique_ptr<VynFeature> VynCreateRootMember(VynFeatureKind kind, const VynFeatureArgs& args);
