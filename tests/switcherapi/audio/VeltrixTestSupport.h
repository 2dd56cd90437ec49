// A subscriber for every Veltrix callback interface, and helpers to reach the Veltrix objects of
// a root through the public interfaces.
#pragma once

#include "VynSwitcherAPI.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace veltrixtest {

// The most significant byte comes first: 0x70676E43 gives "pgnC".
inline std::string Code(uint32_t c) { return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }

// Gives a level as text with two decimals, so -6.0206 becomes "-6.02". Infinity is handled first
// because its printed form differs between C libraries.
inline std::string Db(double v)
{
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Events as their codes; levels as "<kind>:<n>:<values>|<peaks>" in dB with two decimals
// ("M" master out, "O" output of a source or dynamics section, "I" dynamics input, "G" gain
// reduction).
class Recorder : public IVynSwitcherVeltrixAudioMixerCallback,
                 public IVynSwitcherVeltrixAudioHeadphoneOutputCallback,
                 public IVynSwitcherVeltrixAudioSoloCallback,
                 public IVynSwitcherVeltrixAudioInputCallback,
                 public IVynSwitcherVeltrixAnalogAudioInputCallback,
                 public IVynSwitcherVeltrixAudioInputXLRCallback_v8_1,
                 public IVynSwitcherVeltrixAudioSourceCallback,
                 public IVynSwitcherVeltrixAudioEqualizerCallback,
                 public IVynSwitcherVeltrixAudioEqualizerBandCallback,
                 public IVynSwitcherVeltrixAudioDynamicsProcessorCallback,
                 public IVynSwitcherVeltrixAudioExpanderCallback,
                 public IVynSwitcherVeltrixAudioCompressorCallback,
                 public IVynSwitcherVeltrixAudioLimiterCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1 for the test's own hold, and reaching zero deletes nothing, so a
    // recorder can live on the stack. Back at 1, it shows that the library has let go of every
    // reference it took.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // This single body overrides Notify in every base that declares it. The stored text does not
    // say which object sent the event, so a test that must know needs one recorder for each
    // object.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        Add(Code(event));
        return S_OK;
    }
    // The number of levels and the number of peaks arrive separately. Only the first goes into the
    // text as a number; the second shows in how many values follow the bar.
    HRESULT STDMETHODCALLTYPE MasterOutLevelNotification(uint32_t n, const double* l, uint32_t np,
                                                         const double* p) override
    {
        return Levels("M", n, l, np, p);
    }
    HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t n, const double* l, uint32_t np, const double* p) override
    {
        return Levels("O", n, l, np, p);
    }
    HRESULT STDMETHODCALLTYPE InputLevelNotification(uint32_t n, const double* l, uint32_t np, const double* p) override
    {
        return Levels("I", n, l, np, p);
    }
    // Gain reduction has no peaks. The null pointer makes Levels leave out the bar as well, so one
    // value of -3 reads "G:1:-3.00".
    HRESULT STDMETHODCALLTYPE GainReductionLevelNotification(uint32_t n, const double* l) override
    {
        return Levels("G", n, l, 0, nullptr);
    }

    // Swapping empties the list under the lock, so an event lands either in this result or in the
    // next one, never in both. Later waits see only what came after this call.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
    // Compares the whole text, so a level string counts only when every value in it matches.
    // WaitPrefix is the one for partial matches.
    size_t Count(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mu);
        size_t n = 0;
        for (auto& x : events)
            n += x == e;
        return n;
    }
    // The predicate looks through everything stored since the last Take, so an event that came
    // before the call satisfies it at once. The event stays in the list. To wait for a fresh
    // occurrence, call Take first.
    bool Wait(const std::string& e, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, timeout, [&] {
            for (auto& x : events)
                if (x == e)
                    return true;
            return false;
        });
    }
    // Meant for levels whose exact values are not known beforehand: the prefix "M:2:" matches any
    // master level with two channels. It succeeds once at least n stored events begin that way,
    // older ones included.
    bool WaitPrefix(const std::string& prefix, size_t n = 1)
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, std::chrono::milliseconds(3000), [&] {
            size_t k = 0;
            // An event shorter than the prefix compares as unequal and does not throw, since
            // position 0 is valid even in an empty string.
            for (auto& x : events)
                k += x.compare(0, prefix.size(), prefix) == 0;
            return k >= n;
        });
    }

    // Atomic because the library may take and drop references on a thread other than the one that
    // reads the count.
    std::atomic<int> refs{1};

private:
    // Two levels of 0 and minus infinity with two peaks of -6.02 and 0 give
    // "M:2:0.00,-inf|-6.02,0.00" for kind "M". `l` must point to n values, and a non-null `p` to
    // np values.
    HRESULT Levels(const char* kind, uint32_t n, const double* l, uint32_t np, const double* p)
    {
        std::string s = std::string(kind) + ":" + std::to_string(n) + ":";
        for (uint32_t i = 0; i < n; ++i)
            s += (i ? "," : "") + Db(l[i]);
        // The test is on the pointer, not on np: a non-null p with np of 0 still leaves a closing
        // bar.
        if (p) {
            s += "|";
            for (uint32_t i = 0; i < np; ++i)
                s += (i ? "," : "") + Db(p[i]);
        }
        Add(s);
        return S_OK;
    }
    // Waiters are woken while the lock is held; they run their predicate once it is released, with
    // the new event in place.
    void Add(std::string e)
    {
        std::lock_guard<std::mutex> lock(mu);
        events.push_back(std::move(e));
        cv.notify_all();
    }
    // Guards `events`, and is the mutex that both waits on `cv` give up while they sleep.
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> events;
};

// The objects of one switcher, found through the public interfaces. Pointers hold no references
// of their own (the root's keeps them), except the sources, which count their own.
struct Tree {
    // Set first by Load; Input also goes through it, so Load has to get this far before Input may
    // be called.
    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
    IVynSwitcherVeltrixAudioHeadphoneOutput* headphone = nullptr;
    // The same object as `headphone` seen through another interface, so it stays null when there
    // is no headphone output.
    IVynSwitcherVeltrixAudioSolo* solo = nullptr;
    IVynSwitcherVeltrixAudioEqualizer* masterEq = nullptr;
    IVynSwitcherVeltrixAudioEqualizerBand* masterBand = nullptr; // band 0
    IVynSwitcherVeltrixAudioDynamicsProcessor* masterDynamics = nullptr;
    IVynSwitcherVeltrixAudioCompressor* masterCompressor = nullptr;
    IVynSwitcherVeltrixAudioLimiter* masterLimiter = nullptr;

    // Fills the mixer's part from a root (any IUnknown of the switcher).
    bool Load(IUnknown* root)
    {
        if (root->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)) != S_OK)
            return false;
        // Dropped at once because the root keeps the mixer alive. From here on the pointer is good
        // only as long as the caller holds the root.
        mixer->Release();
        IVynSwitcherVeltrixAudioHeadphoneOutputIterator* it = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator, reinterpret_cast<LPVOID*>(&it)) ==
            S_OK) {
            if (it->Next(&headphone) == S_OK)
                headphone->Release();
            it->Release();
        }
        // The headphone output and its solo part are optional: their absence leaves null pointers
        // and does not make Load fail. A test that uses them has to check them itself.
        if (headphone && headphone->QueryInterface(IID_IVynSwitcherVeltrixAudioSolo, reinterpret_cast<LPVOID*>(&solo)) == S_OK)
            solo->Release();
        if (mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<LPVOID*>(&masterEq)) != S_OK)
            return false;
        masterEq->Release();
        masterBand = FirstBand(masterEq);
        if (mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor,
                                      reinterpret_cast<LPVOID*>(&masterDynamics)) != S_OK)
            return false;
        masterDynamics->Release();
        masterCompressor = Processor<IVynSwitcherVeltrixAudioCompressor>(masterDynamics, IID_IVynSwitcherVeltrixAudioCompressor);
        masterLimiter = Processor<IVynSwitcherVeltrixAudioLimiter>(masterDynamics, IID_IVynSwitcherVeltrixAudioLimiter);
        // Earlier failures have already returned, so these three are all that is left to check.
        // When the result is false, the pointers found so far stay set.
        return masterBand && masterCompressor && masterLimiter;
    }

    // The pointer is borrowed, like those in the fields. Null means that the iterator could not be
    // made or that no input has this id.
    IVynSwitcherVeltrixAudioInput* Input(int64_t id)
    {
        IVynSwitcherVeltrixAudioInputIterator* it = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return nullptr;
        IVynSwitcherVeltrixAudioInput* in = nullptr;
        if (it->GetById(id, &in) == S_OK)
            in->Release();
        it->Release();
        return in;
    }

    // A source with one reference for the caller (null when there is none).
    static IVynSwitcherVeltrixAudioSource* Source(IVynSwitcherVeltrixAudioInput* input, int64_t id)
    {
        // A null input is accepted so that the result of Input can be passed straight in, and a
        // missing input simply yields a missing source.
        if (!input)
            return nullptr;
        IVynSwitcherVeltrixAudioSourceIterator* it = nullptr;
        if (input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return nullptr;
        IVynSwitcherVeltrixAudioSource* s = nullptr;
        // A failed lookup is turned into null whatever was written to `s`, so callers need to test
        // only the pointer.
        if (it->GetById(id, &s) != S_OK)
            s = nullptr;
        // Only the iterator is released. The reference from GetById passes to the caller, who must
        // release the source; the other lookups here drop theirs.
        it->Release();
        return s;
    }

    // Accepts a null equalizer and returns null for it. The band is borrowed and lives as long as
    // the equalizer's owner, the mixer or a source. SourceParts uses this for its own band.
    static IVynSwitcherVeltrixAudioEqualizerBand* FirstBand(IVynSwitcherVeltrixAudioEqualizer* eq)
    {
        IVynSwitcherVeltrixAudioEqualizerBandIterator* it = nullptr;
        if (!eq || eq->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
            return nullptr;
        IVynSwitcherVeltrixAudioEqualizerBand* b = nullptr;
        if (it->Next(&b) == S_OK)
            b->Release();
        it->Release();
        return b;
    }

    // T has to be the interface that iid names, because the cast through LPVOID hides a mismatch
    // from the compiler. Null comes back for a null `d` or a section it does not have.
    template <class T> static T* Processor(IVynSwitcherVeltrixAudioDynamicsProcessor* d, REFIID iid)
    {
        T* p = nullptr;
        if (!d || d->GetProcessor(iid, reinterpret_cast<LPVOID*>(&p)) != S_OK)
            return nullptr;
        p->Release();
        return p;
    }
};

// The children of one source (no references of their own: the source's count keeps them).
struct SourceParts {
    IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
    IVynSwitcherVeltrixAudioEqualizerBand* band = nullptr;
    IVynSwitcherVeltrixAudioDynamicsProcessor* dynamics = nullptr;
    IVynSwitcherVeltrixAudioExpander* expander = nullptr;
    IVynSwitcherVeltrixAudioCompressor* compressor = nullptr;
    IVynSwitcherVeltrixAudioLimiter* limiter = nullptr;

    // `s` must not be null, and the caller must keep its reference to the source for as long as it
    // uses the pointers found here.
    bool Load(IVynSwitcherVeltrixAudioSource* s)
    {
        if (s->GetEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<LPVOID*>(&eq)) != S_OK)
            return false;
        eq->Release();
        if (s->GetEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, reinterpret_cast<LPVOID*>(&dynamics)) != S_OK)
            return false;
        dynamics->Release();
        // The children are looked up after both effects are known to exist, so an early false
        // leaves them null.
        band = Tree::FirstBand(eq);
        expander = Tree::Processor<IVynSwitcherVeltrixAudioExpander>(dynamics, IID_IVynSwitcherVeltrixAudioExpander);
        compressor = Tree::Processor<IVynSwitcherVeltrixAudioCompressor>(dynamics, IID_IVynSwitcherVeltrixAudioCompressor);
        limiter = Tree::Processor<IVynSwitcherVeltrixAudioLimiter>(dynamics, IID_IVynSwitcherVeltrixAudioLimiter);
        // A source needs an expander as well, which Tree::Load does not look for on the master
        // output.
        return band && expander && compressor && limiter;
    }
};

} // namespace veltrixtest
