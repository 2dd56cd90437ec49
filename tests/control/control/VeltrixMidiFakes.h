// A Veltrix mixer made of the generated library fakes for the surface binding's tests and its
// fuzz target: inputs with their sources (each iterator a fresh snapshot, as the library's are),
// sources stubbed with a gain, pan and mix option.
#pragma once

#include "FakeInterfaces.h"
#include "VeltrixMidiRecording.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace veltrixmidi {

// A snapshot iterator that deletes itself at its last reference.
template <class Iterator, class Element>
class SnapshotIterator : public Iterator {
public:
    // The list is copied but no reference is taken on the elements, so they must outlive the
    // iterator. The count starts at 1, and that reference belongs to whoever asked for the
    // iterator.
    explicit SnapshotIterator(std::vector<Element*> elements) : m_elements(std::move(elements)) {}
    // Refuses every interface, even the iterator's own, and clears the out pointer so that a
    // caller never reads a stale one.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because m_refs is gone once the object has deleted
        // itself.
        const int left = --m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    // Each element handed out carries a reference of its own, which the caller has to release.
    HRESULT STDMETHODCALLTYPE Next(Element** element) override
    {
        if (!element)
            return E_POINTER;
        // The end is 1 (S_FALSE), which SUCCEEDED() also accepts, and *element is left as it was:
        // callers have to compare with S_OK. With two elements, the third call and those after it
        // return 1.
        if (m_next >= m_elements.size())
            return 1;
        *element = m_elements[m_next++];
        (*element)->AddRef();
        return S_OK;
    }

protected:
    std::vector<Element*> m_elements;
    // Unlike the count, the position is not atomic, so one iterator must not be advanced from two
    // threads at once.
    size_t m_next = 0;
    std::atomic<int> m_refs{1};
};

class SourceIterator : public SnapshotIterator<IVynSwitcherVeltrixAudioSourceIterator, IVynSwitcherVeltrixAudioSource> {
public:
    using SnapshotIterator::SnapshotIterator;
    // Lookup by id fails for every id; a source is reached only by walking with Next().
    HRESULT STDMETHODCALLTYPE GetById(int64_t, IVynSwitcherVeltrixAudioSource** element) override
    {
        if (element)
            *element = nullptr;
        return E_FAIL;
    }
};

class InputIterator : public SnapshotIterator<IVynSwitcherVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInput> {
public:
    using SnapshotIterator::SnapshotIterator;
    HRESULT STDMETHODCALLTYPE GetById(int64_t, IVynSwitcherVeltrixAudioInput** element) override
    {
        if (element)
            *element = nullptr;
        return E_FAIL;
    }
};

class FakeSource : public Fake_IVynSwitcherVeltrixAudioSource {
public:
    FakeSource(double gain = 0, double pan = 0, uint32_t option = 2)
    {
        stub("GetFaderGain", 0, {gain});
        stub("GetPan", 0, {pan});
        stub("GetMixOption", 0, {option});
        stub("IsActive", 0, {true});
    }
};

class FakeInput : public Fake_IVynSwitcherVeltrixAudioInput {
public:
    // QVariant has no constructor for long, which int64_t is on 64-bit Linux, hence the explicit
    // qlonglong.
    explicit FakeInput(int64_t id) { stub("GetId", 0, {QVariant::fromValue<qlonglong>(id)}); }
    // Replaces the list for iterators created later; those already handed out keep their own copy.
    // The sources stay owned by the caller.
    void setSources(std::vector<FakeSource*> sources)
    {
        std::lock_guard<std::mutex> l(m_listMutex);
        m_sources = std::move(sources);
    }
    // Takes effect at the next CreateIterator(), and may be switched while another thread is
    // calling it.
    void failSourceIterator(bool fail) { m_failIterator = fail; }
    // The requested interface id is ignored: the result is a source iterator whatever was asked
    // for.
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (m_failIterator) {
            *out = nullptr;
            return E_FAIL;
        }
        // Held while the list is copied, so a concurrent setSources() cannot change it halfway.
        std::lock_guard<std::mutex> l(m_listMutex);
        *out = new SourceIterator(std::vector<IVynSwitcherVeltrixAudioSource*>(m_sources.begin(), m_sources.end()));
        return S_OK;
    }

private:
    std::mutex m_listMutex;
    std::vector<FakeSource*> m_sources;
    std::atomic<bool> m_failIterator{false};
};

class FakeMixer : public Fake_IVynSwitcherVeltrixAudioMixer {
public:
    FakeMixer()
    {
        stub("GetMasterOutFaderGain", 0, {-6.0});
        stub("GetMasterOutFollowFadeToBlack", 0, {true});
    }
    // Works as setSources() does: the pointers are borrowed, and iterators already out do not see
    // the new list.
    void setInputs(std::vector<FakeInput*> inputs)
    {
        std::lock_guard<std::mutex> l(m_listMutex);
        m_inputs = std::move(inputs);
    }
    void failInputIterator(bool fail) { m_failIterator = fail; }
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (m_failIterator) {
            *out = nullptr;
            return E_FAIL;
        }
        std::lock_guard<std::mutex> l(m_listMutex);
        *out = new InputIterator(std::vector<IVynSwitcherVeltrixAudioInput*>(m_inputs.begin(), m_inputs.end()));
        return S_OK;
    }

private:
    std::mutex m_listMutex;
    std::vector<FakeInput*> m_inputs;
    std::atomic<bool> m_failIterator{false};
};

// A mixer with `layout[i]` sources on input i (ids 1, 2, ...), owned here.
struct FakeWorld {
    // A layout of {1, 2} makes input 1 with sources[0] and input 2 with sources[1] and sources[2];
    // a 0 makes an input without sources.
    explicit FakeWorld(const std::vector<int>& layout)
    {
        std::vector<FakeInput*> ins;
        for (size_t i = 0; i < layout.size(); ++i) {
            inputs.push_back(std::make_unique<FakeInput>(int64_t(i + 1)));
            std::vector<FakeSource*> own;
            for (int k = 0; k < layout[i]; ++k) {
                sources.push_back(std::make_unique<FakeSource>());
                // The raw pointer stays valid when the vector grows, since only the unique_ptr
                // moves, not the source.
                own.push_back(sources.back().get());
            }
            inputs.back()->setSources(own);
            ins.push_back(inputs.back().get());
        }
        mixer.setInputs(ins);
    }
    // Members are destroyed in reverse order, sources first and the mixer last, so iterators and
    // users of the mixer must be finished before the world goes.
    FakeMixer mixer;
    std::vector<std::unique_ptr<FakeInput>> inputs;
    std::vector<std::unique_ptr<FakeSource>> sources; // in channel order
};

} // namespace veltrixmidi
