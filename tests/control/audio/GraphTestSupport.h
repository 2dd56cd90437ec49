// Test doubles shared by the graph tests: an equaliser that hands out its fake bands through a
// real iterator, a dynamics processor that hands out its fake stages, and a paint device that
// records the lines drawn on it with their pens.
#pragma once

#include "FakeInterfaces.h"

#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>

#include <atomic>
#include <vector>

namespace graphtest {

// Reference counted in the COM manner: it is born with one reference, which belongs to the caller
// of CreateIterator, and deletes itself when the last one is released. It must therefore be
// created with new. The band pointers are borrowed, so the equaliser has to outlive it.
class BandIterator : public IVynSwitcherVeltrixAudioEqualizerBandIterator {
public:
    explicit BandIterator(std::vector<IVynSwitcherVeltrixAudioEqualizerBand*> bands) : m_bands(std::move(bands)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const int r = --m_refs;
        if (r == 0)
            delete this;
        return ULONG(r);
    }
    // Each band goes out with a reference that the caller releases. Past the last band the answer
    // is S_FALSE and *band is left as it was; since S_FALSE passes SUCCEEDED, a loop over the
    // bands has to compare with S_OK.
    HRESULT STDMETHODCALLTYPE Next(IVynSwitcherVeltrixAudioEqualizerBand** band) override
    {
        if (m_next >= m_bands.size())
            return S_FALSE;
        *band = m_bands[m_next++];
        (*band)->AddRef();
        return S_OK;
    }

private:
    std::vector<IVynSwitcherVeltrixAudioEqualizerBand*> m_bands;
    size_t m_next = 0;
    std::atomic<int> m_refs{1};
};

// Six bands (fewer with `count`), each stubbed through band(i).
class Equaliser : public Fake_IVynSwitcherVeltrixAudioEqualizer {
public:
    // The vector gets its size here and keeps it, because iterators hold the addresses of its
    // elements.
    explicit Equaliser(size_t count = 6) : m_bands(count)
    {
        stub("GetEnabled", 0, {true});
        stub("GetGain", 0, {0.0});
        for (size_t i = 0; i < count; ++i)
            setBand(int(i), false, 4, 0, 1, 1000);
    }
    Fake_IVynSwitcherVeltrixAudioEqualizerBand& band(int i) { return m_bands[size_t(i)]; }
    // The typed parameters convert the caller's literals before they are stubbed: the gain 0 given
    // by the constructor reaches GetGain's stub as a double, not as an int.
    void setBand(int i, bool enabled, unsigned shape, double gain, double q, unsigned frequency)
    {
        auto& b = m_bands[size_t(i)];
        b.stub("GetEnabled", 0, {enabled});
        b.stub("GetShape", 0, {shape});
        b.stub("GetGain", 0, {gain});
        b.stub("GetQFactor", 0, {q});
        b.stub("GetFrequency", 0, {frequency});
    }
    // Every successful call makes a fresh iterator that starts at band 0, so two walks don't
    // disturb each other. A wrong interface id clears *out before failing.
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (!VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioEqualizerBandIterator)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        std::vector<IVynSwitcherVeltrixAudioEqualizerBand*> list;
        for (auto& b : m_bands)
            list.push_back(&b);
        *out = static_cast<IVynSwitcherVeltrixAudioEqualizerBandIterator*>(new BandIterator(list));
        return S_OK;
    }

private:
    std::vector<Fake_IVynSwitcherVeltrixAudioEqualizerBand> m_bands;
};

// The three stages are members, so a pointer obtained from GetProcessor is good only as long as
// this object exists.
class Dynamics : public Fake_IVynSwitcherVeltrixAudioDynamicsProcessor {
public:
    // With false, GetProcessor refuses the expander with E_NOINTERFACE, although the member is
    // still there and stubbed.
    explicit Dynamics(bool withExpander = true) : m_withExpander(withExpander)
    {
        stub("GetMakeupGain", 0, {0.0});
        compressor.stub("GetEnabled", 0, {false});
        expander.stub("GetEnabled", 0, {false});
        limiter.stub("GetEnabled", 0, {false});
    }
    HRESULT STDMETHODCALLTYPE GetProcessor(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Remembers the matched stage as IUnknown, so that one AddRef serves all three branches
        // and null means no match. Each branch casts to the exact interface first, because a void
        // pointer carries no type to adjust the address by later.
        IUnknown* stage = nullptr;
        if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioCompressor))
            *out = static_cast<IVynSwitcherVeltrixAudioCompressor*>(&compressor), stage = &compressor;
        else if (VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioLimiter))
            *out = static_cast<IVynSwitcherVeltrixAudioLimiter*>(&limiter), stage = &limiter;
        else if (m_withExpander && VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioExpander))
            *out = static_cast<IVynSwitcherVeltrixAudioExpander*>(&expander), stage = &expander;
        if (!stage)
            return E_NOINTERFACE;
        stage->AddRef();
        return S_OK;
    }

    Fake_IVynSwitcherVeltrixAudioCompressor compressor;
    Fake_IVynSwitcherVeltrixAudioExpander expander;
    Fake_IVynSwitcherVeltrixAudioLimiter limiter;

private:
    bool m_withExpander;
};

struct DrawnLine {
    QLineF line;
    QColor colour;
    double width;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the pen is kept from the painter's state; a transform or clip set on the painter is not
    // applied to the recorded lines.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            drawn.push_back({lines[i], m_pen.color(), m_pen.widthF()});
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            drawn.push_back({QLineF(lines[i]), m_pen.color(), m_pen.widthF()});
    }
    Type type() const override { return QPaintEngine::User; }

    // Grows over successive paintings, as begin() does not empty it; a test that paints twice can
    // clear it through RecordingDevice::drawn().
    std::vector<DrawnLine> drawn;

private:
    QPen m_pen;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<DrawnLine>& drawn() { return m_engine.drawn; }

protected:
    // The sizes agree with each other: 400 pixels at 72 dpi are 400 / 72 * 25.4 = 141 mm.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 400;
        case PdmWidthMM:
        case PdmHeightMM:
            return 141;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled form of the ratio 1 above, as Qt expects it in fixed point.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Mutable because paintEngine() is const yet has to return a pointer through which the painter
    // changes the engine.
    mutable RecordingEngine m_engine;
};

} // namespace graphtest
