// Wrappers of the Veltrix signal processing of a source or of the master output: the equaliser
// and its bands, the dynamics processor and its compressor, limiter and expander.
#pragma once

#include "APIAudioTypes.h"
#include "APICallback.h"

#include <QVector>

// ---- Sinks ---------------------------------------------------------------------------------

class APIVeltrixAudioEqualiserCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherVeltrixAudioEqualizerCallback> {};
// The body is empty because the base does the work; the class gives that specialisation a name of
// its own, which the wrapper passes to APICallback as its sink type.
class APIVeltrixAudioEqualiserBandCallbackPrivate
    : public APICodeCallbackPrivate<IVynSwitcherVeltrixAudioEqualizerBandCallback> {};

// The object that receives the switcher's calls and passes them to the wrapper in owner. It is
// separate from the wrapper, so a call that arrives when owner is null still lands on a valid
// object and simply returns 0.
class APIVeltrixAudioDynamicsCallbackPrivate : public APICallbackPrivate<IVynSwitcherVeltrixAudioDynamicsProcessorCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        // Held over both the test of owner and the call through it, so an owner cleared under the
        // same mutex can't vanish in between. Directly connected slots run inside this lock, and
        // std::mutex is not recursive, so they must not lead back into this sink on the same
        // thread.
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType) : HRESULT(0);
    }
    HRESULT STDMETHODCALLTYPE InputLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                     const double* peakLevels) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->InputLevelNotification(numLevels, levels, numPeakLevels, peakLevels) : HRESULT(0);
    }
    // Input and output levels share one mutex with Notify, so the wrapper handles one call from
    // this sink at a time.
    HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                      const double* peakLevels) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->OutputLevelNotification(numLevels, levels, numPeakLevels, peakLevels) : HRESULT(0);
    }
};

// Sink of the compressor, limiter and expander callbacks.
template <class ICallback>
class APIVeltrixAudioProcessorCallbackPrivate : public APICallbackPrivate<ICallback> {
public:
    // One template serves three callback interfaces because they have the same two methods; an
    // interface with other methods needs its own sink, as the dynamics processor has.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        // The this-> is required: mutex and owner live in a base that depends on ICallback, where
        // the compiler does not look up plain names.
        std::lock_guard<std::mutex> lock(this->mutex);
        return this->owner ? this->owner->Notify(eventType) : HRESULT(0);
    }
    // Takes one array only, unlike the level calls of the dynamics processor, which bring peaks as
    // well.
    HRESULT STDMETHODCALLTYPE GainReductionLevelNotification(uint32_t numLevels, const double* levels) override
    {
        std::lock_guard<std::mutex> lock(this->mutex);
        return this->owner ? this->owner->GainReductionLevelNotification(numLevels, levels) : HRESULT(0);
    }
};

class APIVeltrixAudioCompressorCallbackPrivate
    : public APIVeltrixAudioProcessorCallbackPrivate<IVynSwitcherVeltrixAudioCompressorCallback> {};
class APIVeltrixAudioLimiterCallbackPrivate
    : public APIVeltrixAudioProcessorCallbackPrivate<IVynSwitcherVeltrixAudioLimiterCallback> {};
class APIVeltrixAudioExpanderCallbackPrivate
    : public APIVeltrixAudioProcessorCallbackPrivate<IVynSwitcherVeltrixAudioExpanderCallback> {};

// ---- Equaliser -----------------------------------------------------------------------------

class APIVeltrixAudioEqualiserCallback
    : public APICallback<IVynSwitcherVeltrixAudioEqualizer, IVynSwitcherVeltrixAudioEqualizerCallback,
                         APIVeltrixAudioEqualiserCallbackPrivate> {
    Q_OBJECT
public:
    // Both constructors can be called with one pointer, so a bare nullptr is ambiguous; pass a
    // typed pointer or no argument.
    explicit APIVeltrixAudioEqualiserCallback(QObject* parent = nullptr);
    // Attaches at once, before any slot can be connected to the new object. Connect first and then
    // call flush to receive the current values.
    explicit APIVeltrixAudioEqualiserCallback(IVynSwitcherVeltrixAudioEqualizer* equaliser, QObject* parent = nullptr);
    ~APIVeltrixAudioEqualiserCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    // Does nothing while no interface is set. It emits the current values whether or not they have
    // changed, so slots have to accept repeats.
    void flush();

signals:
    // The equaliser's own gain.
    void makeUpGainChanged(double gain);
    void enabledChanged(bool enabled);
};

// Inherits the signals, so one object can be both read and listened to. It adds no state of its
// own.
class APIVeltrixAudioEqualiser : public APIVeltrixAudioEqualiserCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioEqualiser(QObject* parent = nullptr);
    explicit APIVeltrixAudioEqualiser(IVynSwitcherVeltrixAudioEqualizer* equaliser, QObject* parent = nullptr);
    ~APIVeltrixAudioEqualiser() override;

    bool getEnabled(bool& enabled);
    // Reads the same value that setGain writes and makeUpGainChanged reports, despite the
    // different names.
    bool getMakeUpGain(double& gain);

public slots:
    // Slots return whether the call succeeded, but a signal connected to them drops that result;
    // call them directly where failure matters. They emit no change signal themselves: that comes
    // from Notify.
    bool setGain(double gain);
    bool setEnabled(bool enabled);
    bool reset();
};

// Handles one band. Its events do not say which band they belong to, so each band needs its own
// object and the receiver tells them apart by sender.
class APIVeltrixAudioEqualiserBandCallback
    : public APICallback<IVynSwitcherVeltrixAudioEqualizerBand, IVynSwitcherVeltrixAudioEqualizerBandCallback,
                         APIVeltrixAudioEqualiserBandCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioEqualiserBandCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioEqualiserBandCallback(IVynSwitcherVeltrixAudioEqualizerBand* band, QObject* parent = nullptr);
    ~APIVeltrixAudioEqualiserBandCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void enabledChanged(bool);
    // The types of this signal and the next come from the switcher's API and must be registered
    // before a queued connection can carry them; the constructors see to that.
    void shapeChanged(VynSwitcherVeltrixAudioEqualizerBandShape);
    void frequencyRangeChanged(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange);
    // Connections made with SIGNAL and SLOT compare type names as text, so uint32_t has to be
    // spelled as it is in setFrequency.
    void frequencyChanged(uint32_t);
    void gainChanged(double);
    void qFactorChanged(double);

protected:
    // Static and not virtual, so constructors can call it without depending on the object's state.
    // It is protected because the derived band calls it too.
    static void registerMetaTypes();
};

class APIVeltrixAudioEqualiserBand : public APIVeltrixAudioEqualiserBandCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioEqualiserBand(QObject* parent = nullptr);
    explicit APIVeltrixAudioEqualiserBand(IVynSwitcherVeltrixAudioEqualizerBand* band, QObject* parent = nullptr);
    ~APIVeltrixAudioEqualiserBand() override;

    bool getEnabled(bool& enabled);
    // No event reports the supported shapes or frequency ranges, and flush does not replay them,
    // so they have to be asked for.
    bool getSupportedShapes(unsigned int& shapes);
    bool getShape(unsigned int& shape);
    bool getSupportedFrequencyRanges(unsigned int& ranges);
    bool getFrequencyRange(unsigned int& range);
    // The lowest and highest frequency of a frequency range.
    bool getFrequencyRangeMinMax(unsigned int range, unsigned int& minimum, unsigned int& maximum);
    bool getFrequency(unsigned int& frequency);
    bool getGain(double& gain);
    bool getQFactor(double& qFactor);

public slots:
    bool setEnabled(bool enabled);
    bool setShape(VynSwitcherVeltrixAudioEqualizerBandShape shape);
    bool setFrequencyRange(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange range);
    // Separate from setFrequencyRange: neither slot adjusts the other value here, so a caller that
    // changes both makes two calls.
    bool setFrequency(uint32_t freq);
    bool setGain(double gain);
    bool setQFactor(double value);
    bool reset();
};

// ---- Dynamics processor --------------------------------------------------------------------

class APIVeltrixAudioDynamicsCallback
    : public APICallback<IVynSwitcherVeltrixAudioDynamicsProcessor, IVynSwitcherVeltrixAudioDynamicsProcessorCallback,
                         APIVeltrixAudioDynamicsCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioDynamicsCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioDynamicsCallback(IVynSwitcherVeltrixAudioDynamicsProcessor* dynamics, QObject* parent = nullptr);
    ~APIVeltrixAudioDynamicsCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    // Counts and pointers come in pairs, levels first and then peaks. The pointers are used only
    // during the call.
    HRESULT STDMETHODCALLTYPE InputLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                     const double* peakLevels) override;
    HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                      const double* peakLevels) override;

public slots:
    void flush();

signals:
    // Spelled with a capital U, while the getter and slot below write Makeup; connections by name
    // have to follow each spelling.
    void makeUpGainChanged(double gain);
    // The vectors are passed by value, which stays cheap because QVector shares its data until
    // someone changes it.
    void inputLevelNotification(QVector<double> levels, QVector<double> peakLevels);
    void outputLevelNotification(QVector<double> levels, QVector<double> peakLevels);

protected:
    // Registers the vector type of the two level signals, which matters when a receiver lives in
    // another thread.
    static void registerMetaTypes();
};

class APIVeltrixAudioDynamics : public APIVeltrixAudioDynamicsCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioDynamics(QObject* parent = nullptr);
    explicit APIVeltrixAudioDynamics(IVynSwitcherVeltrixAudioDynamicsProcessor* dynamics, QObject* parent = nullptr);
    ~APIVeltrixAudioDynamics() override;

    // Covers the one setting of the dynamics processor itself; threshold, ratio and the like
    // belong to the processors that getProcessor hands out.
    bool getMakeupGain(double& gain);
    // The compressor, limiter or expander by interface id, with a reference for the caller.
    bool getProcessor(CFUUIDBytes iid, void** processor);

public slots:
    bool setMakeupGain(double gain);
    bool reset();
};

// ---- Compressor, limiter, expander ---------------------------------------------------------

class APIVeltrixAudioCompressorCallback
    : public APICallback<IVynSwitcherVeltrixAudioCompressor, IVynSwitcherVeltrixAudioCompressorCallback,
                         APIVeltrixAudioCompressorCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioCompressorCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioCompressorCallback(IVynSwitcherVeltrixAudioCompressor* compressor, QObject* parent = nullptr);
    ~APIVeltrixAudioCompressorCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    // Called by the sink with its mutex held, like Notify, so work done in directly connected
    // slots delays the switcher's next call.
    HRESULT STDMETHODCALLTYPE GainReductionLevelNotification(uint32_t numLevels, const double* levels) override;

public slots:
    // Replays the six settings but not the gain reduction levels, which are not stored.
    void flush();

signals:
    void enabledChanged(bool enabled);
    void thresholdChanged(double threshold);
    void ratioChanged(double ratio);
    void attackChanged(double attack);
    void holdChanged(double hold);
    void releaseChanged(double release);
    void gainReductionLevelNotification(QVector<double> levels);

protected:
    static void registerMetaTypes();
};

class APIVeltrixAudioCompressor : public APIVeltrixAudioCompressorCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioCompressor(QObject* parent = nullptr);
    explicit APIVeltrixAudioCompressor(IVynSwitcherVeltrixAudioCompressor* compressor, QObject* parent = nullptr);
    ~APIVeltrixAudioCompressor() override;

    bool getEnabled(bool& enabled);
    bool getThreshold(double& threshold);
    bool getRatio(double& ratio);
    bool getAttack(double& attack);
    bool getHold(double& hold);
    bool getRelease(double& release);

public slots:
    // Connecting enabledChanged back to this slot can make a loop, as a successful change may come
    // back as an event.
    bool setEnabled(bool enabled);
    bool setThreshold(double threshold);
    bool setRatio(double ratio);
    bool setAttack(double attack);
    bool setHold(double hold);
    bool setRelease(double release);
    bool reset();
};

// Q_OBJECT does not work in class templates, so the compressor, limiter and expander wrappers
// can't be merged the way their sinks are. A change to one usually has to be repeated in the other
// two.
class APIVeltrixAudioLimiterCallback
    : public APICallback<IVynSwitcherVeltrixAudioLimiter, IVynSwitcherVeltrixAudioLimiterCallback,
                         APIVeltrixAudioLimiterCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioLimiterCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioLimiterCallback(IVynSwitcherVeltrixAudioLimiter* limiter, QObject* parent = nullptr);
    ~APIVeltrixAudioLimiterCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE GainReductionLevelNotification(uint32_t numLevels, const double* levels) override;

public slots:
    void flush();

signals:
    void enabledChanged(bool enabled);
    void thresholdChanged(double threshold);
    void attackChanged(double attack);
    void holdChanged(double hold);
    void releaseChanged(double release);
    void gainReductionLevelNotification(QVector<double> levels);

protected:
    static void registerMetaTypes();
};

// Has the compressor's parameters except the ratio.
class APIVeltrixAudioLimiter : public APIVeltrixAudioLimiterCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioLimiter(QObject* parent = nullptr);
    explicit APIVeltrixAudioLimiter(IVynSwitcherVeltrixAudioLimiter* limiter, QObject* parent = nullptr);
    ~APIVeltrixAudioLimiter() override;

    bool getEnabled(bool& enabled);
    bool getThreshold(double& threshold);
    bool getAttack(double& attack);
    bool getHold(double& hold);
    bool getRelease(double& release);

public slots:
    bool setEnabled(bool enabled);
    bool setThreshold(double threshold);
    bool setAttack(double attack);
    bool setHold(double hold);
    bool setRelease(double release);
    bool reset();
};

// Has the most settings of the three processors: the compressor's six, plus gate mode and range.
class APIVeltrixAudioExpanderCallback
    : public APICallback<IVynSwitcherVeltrixAudioExpander, IVynSwitcherVeltrixAudioExpanderCallback,
                         APIVeltrixAudioExpanderCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioExpanderCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioExpanderCallback(IVynSwitcherVeltrixAudioExpander* expander, QObject* parent = nullptr);
    ~APIVeltrixAudioExpanderCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE GainReductionLevelNotification(uint32_t numLevels, const double* levels) override;

public slots:
    void flush();

signals:
    void enabledChanged(bool enabled);
    void gateModeChanged(bool gateMode);
    void thresholdChanged(double threshold);
    // The expander's own range value, a double; it has nothing to do with the band's frequency
    // range.
    void rangeChanged(double range);
    void ratioChanged(double ratio);
    void attackChanged(double attack);
    void holdChanged(double hold);
    void releaseChanged(double release);
    void gainReductionLevelNotification(QVector<double> levels);

protected:
    static void registerMetaTypes();
};

class APIVeltrixAudioExpander : public APIVeltrixAudioExpanderCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioExpander(QObject* parent = nullptr);
    explicit APIVeltrixAudioExpander(IVynSwitcherVeltrixAudioExpander* expander, QObject* parent = nullptr);
    ~APIVeltrixAudioExpander() override;

    bool getEnabled(bool& enabled);
    bool getGateMode(bool& gateMode);
    bool getThreshold(double& threshold);
    bool getRange(double& range);
    bool getRatio(double& ratio);
    bool getAttack(double& attack);
    bool getHold(double& hold);
    bool getRelease(double& release);

public slots:
    bool setEnabled(bool enabled);
    // Sends only the mode. Ratio and range are left as they are, and any change the switcher makes
    // to them is heard through their own signals.
    bool setGateMode(bool gateMode);
    bool setThreshold(double threshold);
    bool setRange(double range);
    bool setRatio(double ratio);
    bool setAttack(double attack);
    bool setHold(double hold);
    bool setRelease(double release);
    bool reset();
};
