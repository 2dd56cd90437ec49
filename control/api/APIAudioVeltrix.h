// Wrappers of the Veltrix audio mixer: the mixer, each input and its analog part, each source
// of an input, the solo bus and the headphone output. Values pass unchanged in the library's
// units; meter arrays are copied into vectors, since the library's live only for the call.
#pragma once

#include "APIAudioTypes.h"
#include "APICallback.h"

#include <QVector>

// ---- Sinks ---------------------------------------------------------------------------------

class APIVeltrixAudioMixerCallbackPrivate : public APICallbackPrivate<IVynSwitcherVeltrixAudioMixerCallback> {
public:
    // Entry point for the library's events, on whatever thread the library uses. The lock spans
    // the whole forwarded call and not just the test of owner, so code that changes owner under
    // the same mutex waits until the wrapper has finished.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Without an owner the event is swallowed and answered with 0. Directly connected slots
        // run inside this call with the mutex held; std::mutex is not recursive, so a slot that
        // comes to lock it again would block for good.
        return owner ? owner->Notify(eventType) : HRESULT(0);
    }
    // Passes the array pointers on as they are. The copy is made in the wrapper's method, thus
    // still within the library's call.
    HRESULT STDMETHODCALLTYPE MasterOutLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                         const double* peakLevels) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->MasterOutLevelNotification(numLevels, levels, numPeakLevels, peakLevels) : HRESULT(0);
    }
};

// Has its own body, like the mixer's sink, because its callback has a meter method besides
// Notify().
class APIVeltrixAudioSourceCallbackPrivate : public APICallbackPrivate<IVynSwitcherVeltrixAudioSourceCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType) : HRESULT(0);
    }
    HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                      const double* peakLevels) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->OutputLevelNotification(numLevels, levels, numPeakLevels, peakLevels) : HRESULT(0);
    }
};

// These four callbacks report by code alone, so the shared sink suffices and nothing is added.
// They are separate classes so that each wrapper below can name its own sink as a template
// argument, which is also why the sinks come first.
class APIVeltrixAudioInputCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherVeltrixAudioInputCallback> {};
class APIVeltrixAnalogAudioInputCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherVeltrixAnalogAudioInputCallback> {};
class APIVeltrixAudioSoloCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherVeltrixAudioSoloCallback> {};
class APIVeltrixAudioHeadphoneOutputCallbackPrivate
    : public APICodeCallbackPrivate<IVynSwitcherVeltrixAudioHeadphoneOutputCallback> {};

// ---- Mixer ---------------------------------------------------------------------------------

class APIVeltrixAudioMixerCallback : public APICallback<IVynSwitcherVeltrixAudioMixer, IVynSwitcherVeltrixAudioMixerCallback,
                                                        APIVeltrixAudioMixerCallbackPrivate> {
    Q_OBJECT
public:
    // Creates an unbound object: until an interface is set, Notify() and flush() do nothing.
    // Passing a bare nullptr as the sole argument is ambiguous between the two constructors and
    // does not compile.
    explicit APIVeltrixAudioMixerCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioMixerCallback(IVynSwitcherVeltrixAudioMixer* mixer, QObject* parent = nullptr);
    // Unbinds before the QObject part goes away. A subclass that overrides Notify() must unbind in
    // its own destructor too, because its overrides are already gone when this one runs.
    ~APIVeltrixAudioMixerCallback() override;

    // Called through the sink on the library's thread and by flush() on the caller's, so an
    // override must cope with both.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE MasterOutLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                         const double* peakLevels) override;

public slots:
    // Emits the current values as if they had just changed. Connect first and call this
    // afterwards, since Qt does not keep signals for later receivers.
    void flush();

signals:
    // With the default connection type a receiver living in another thread gets this queued, in
    // its own thread; one living in the emitting thread runs at once, inside the event call.
    void masterOutFaderGainChanged(double gain);
    void followFadeToBlackChanged(bool follow);
    void afvTransitionChanged(bool transition);
    // By value, so that a queued delivery carries its own copy. Comes from the library's meter
    // call alone and is not repeated by flush().
    void outputLevelNotification(QVector<double> levels, QVector<double> peakLevels);

protected:
    // Static and not virtual: the constructor of this class calls exactly this version, and a
    // derived class inherits the effect without calling it again.
    static void registerMetaTypes();
};

// Adds access to the settings on top of the signals, using the same interface pointer. One object
// therefore serves for both, and a second one for the same mixer is not needed to listen.
class APIVeltrixAudioMixer : public APIVeltrixAudioMixerCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioMixer(QObject* parent = nullptr);
    explicit APIVeltrixAudioMixer(IVynSwitcherVeltrixAudioMixer* mixer, QObject* parent = nullptr);
    ~APIVeltrixAudioMixer() override;

    bool getMasterOutFollowFadeToBlack(bool& follow);

public slots:
    // As a slot it can be wired to a control directly, but the bool is then lost; call it as a
    // function where a refusal has to be noticed.
    bool setMasterOutFaderGain(double gain);
    bool setMasterOutFollowFadeToBlack(bool follow);
    bool setAllLevelNotificationsEnabled(bool enabled);
    bool resetMasterOutPeakLevels();
    bool resetAllPeakLevels();
};

// ---- Inputs --------------------------------------------------------------------------------

class APIVeltrixAudioInputCallback : public APICallback<IVynSwitcherVeltrixAudioInput, IVynSwitcherVeltrixAudioInputCallback,
                                                        APIVeltrixAudioInputCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioInputCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioInputCallback(IVynSwitcherVeltrixAudioInput* input, QObject* parent = nullptr);
    ~APIVeltrixAudioInputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    // Text-based connects compare the parameter type as spelled, so the typedef name is part of
    // the signal's interface. Replacing it by uint32_t would compile and yet break such connects
    // at run time.
    void configurationChanged(VynSwitcherVeltrixAudioInputConfiguration inputConf);

protected:
    static void registerMetaTypes();
};

// The id, type and port getters have no matching signals here; only the configuration is also
// reported as a change.
class APIVeltrixAudioInput : public APIVeltrixAudioInputCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioInput(QObject* parent = nullptr);
    explicit APIVeltrixAudioInput(IVynSwitcherVeltrixAudioInput* input, QObject* parent = nullptr);
    ~APIVeltrixAudioInput() override;

    // Takes long long where the library deals in int64_t, hence the separate helper behind it. The
    // id is valid only if true is returned.
    bool getAudioInputId(long long& id);
    bool getAudioInputType(unsigned int& type);
    // The supported configurations as a set of bits.
    bool getSupportedConfigurations(unsigned int& configurations);
    bool getConfiguration(unsigned int& configuration);
    bool getCurrentExternalPortType(unsigned int& type);

public slots:
    bool setConfiguration(VynSwitcherVeltrixAudioInputConfiguration inputConf);
};

// Covers the analog part of an input through an interface of its own, so it is bound separately
// from APIVeltrixAudioInput and has its own lifetime.
class APIVeltrixAnalogAudioInputCallback
    : public APICallback<IVynSwitcherVeltrixAnalogAudioInput, IVynSwitcherVeltrixAnalogAudioInputCallback,
                         APIVeltrixAnalogAudioInputCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAnalogAudioInputCallback(QObject* parent = nullptr);
    explicit APIVeltrixAnalogAudioInputCallback(IVynSwitcherVeltrixAnalogAudioInput* input, QObject* parent = nullptr);
    ~APIVeltrixAnalogAudioInputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    // Unlike the signal below it, this one names its typedef, and a text-based connect has to
    // spell it the same way.
    void levelChanged(VynSwitcherVeltrixAudioAnalogInputLevel);
    void micPowerModeChanged(uint32_t mode);

protected:
    static void registerMetaTypes();
};

// The setters are ordinary methods here and not slots. They can be connected by member pointer,
// but a connect by SLOT() text won't find them.
class APIVeltrixAnalogAudioInput : public APIVeltrixAnalogAudioInputCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAnalogAudioInput(QObject* parent = nullptr);
    explicit APIVeltrixAnalogAudioInput(IVynSwitcherVeltrixAnalogAudioInput* input, QObject* parent = nullptr);
    ~APIVeltrixAnalogAudioInput() override;

    // Asks what the input can do, whereas getInputLevel() tells what is set now; neither is
    // cached, so both reach the library on each call.
    bool getSupportedInputLevels(unsigned int& levels);
    bool getInputLevel(unsigned int& level);
    bool setInputLevel(unsigned int level);
    bool getSupportedMicPowerModes(unsigned int& modes);
    bool getMicPowerMode(unsigned int& mode);
    bool setMicPowerMode(unsigned int mode);
};

// ---- Sources -------------------------------------------------------------------------------

class APIVeltrixAudioSourceCallback
    : public APICallback<IVynSwitcherVeltrixAudioSource, IVynSwitcherVeltrixAudioSourceCallback,
                         APIVeltrixAudioSourceCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioSourceCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioSourceCallback(IVynSwitcherVeltrixAudioSource* source, QObject* parent = nullptr);
    ~APIVeltrixAudioSourceCallback() override;

    // Handles the nine value codes; the meters take the separate method below, as they have no
    // code.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t numLevels, const double* levels, uint32_t numPeakLevels,
                                                      const double* peakLevels) override;

public slots:
    void flush();

signals:
    void isActiveChanged(bool isActive);
    // A limit and not a setting: this class has no setter for it, while the delay itself can be
    // set with setDelayFrames().
    void maxDelayFramesChanged(uint16_t maxDelayFrames);
    void delayFramesChanged(uint16_t delay);
    void inputGainChanged(double gain);
    void stereoliserIntensityChanged(double intensity);
    void panChanged(double pan);
    void faderGainChanged(double gain);
    // Carries the option now in force, not the set of supported ones, which has to be fetched with
    // getSupportedMixOptions().
    void mixOptionChanged(VynSwitcherVeltrixAudioMixOption mixOption);
    void mixedInChanged(bool mixedIn);
    void outputLevelNotification(QVector<double> levels, QVector<double> peakLevels);

protected:
    static void registerMetaTypes();
};

// Adds the settings of one source to its signals. The getters fill a reference and return success,
// so the reference should be used only after true.
class APIVeltrixAudioSource : public APIVeltrixAudioSourceCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioSource(QObject* parent = nullptr);
    explicit APIVeltrixAudioSource(IVynSwitcherVeltrixAudioSource* source, QObject* parent = nullptr);
    ~APIVeltrixAudioSource() override;

    bool getId(long long& id);
    bool isActive(bool& active);
    bool getSourceType(unsigned int& type);
    bool getMaxDelayFrames(unsigned short& frames);
    bool getDelayFrames(unsigned short& frames);
    bool getInputGain(double& gain);
    // Ask this before offering the intensity controls; the intensity getter and setter make no
    // such check themselves.
    bool hasStereoliser(bool& has);
    bool getStereoliserIntensity(double& intensity);
    // The source's equaliser or dynamics processor by interface id, with a reference for the caller.
    bool getEffect(CFUUIDBytes iid, void** effect);
    bool getPan(double& pan);
    bool getFaderGain(double& gain);
    bool getSupportedMixOptions(unsigned int& options);
    bool getMixOption(unsigned int& option);
    bool getMixedIn(bool& mixedIn);

public slots:
    bool setDelayFrames(uint16_t delay);
    bool setInputGain(double gain);
    bool setStereoliserIntensity(double intensity);
    bool setPan(double pan);
    bool setFaderGain(double gain);
    bool setMixOption(VynSwitcherVeltrixAudioMixOption mixOption);
    // A command without a value. New peaks reach receivers through outputLevelNotification with a
    // later meter call.
    bool resetOutputPeakLevels();
};

// ---- Solo ----------------------------------------------------------------------------------

class APIVeltrixAudioSoloCallback : public APICallback<IVynSwitcherVeltrixAudioSolo, IVynSwitcherVeltrixAudioSoloCallback,
                                                       APIVeltrixAudioSoloCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIVeltrixAudioSoloCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioSoloCallback(IVynSwitcherVeltrixAudioSolo* solo, QObject* parent = nullptr);
    ~APIVeltrixAudioSoloCallback() override;

    // Knows two codes, one for the on/off state and one for the pair of ids.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void soloChanged(bool solo);
    // Both ids travel together, input first, since both are 64-bit integers and the compiler won't
    // notice a swap.
    void soloInputChanged(VynSwitcherAudioInputId soloInputId, VynSwitcherVeltrixAudioSourceId sourceId);

protected:
    static void registerMetaTypes();
};

// Solo is described by two independent settings, whether it is on and which source it applies to;
// setting one here does not touch the other.
class APIVeltrixAudioSolo : public APIVeltrixAudioSoloCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioSolo(QObject* parent = nullptr);
    explicit APIVeltrixAudioSolo(IVynSwitcherVeltrixAudioSolo* solo, QObject* parent = nullptr);
    ~APIVeltrixAudioSolo() override;

    bool getSolo(bool& solo);
    // Input id, then source id.
    bool getSoloInputId(long long& soloInputId, long long& sourceId);

public slots:
    bool setSolo(bool solo);
    bool setSoloInputId(VynSwitcherAudioInputId soloInputId, VynSwitcherVeltrixAudioSourceId sourceId);
};

// ---- Headphone output ----------------------------------------------------------------------

class APIVeltrixAudioHeadphoneOutputCallback
    : public APICallback<IVynSwitcherVeltrixAudioHeadphoneOutput, IVynSwitcherVeltrixAudioHeadphoneOutputCallback,
                         APIVeltrixAudioHeadphoneOutputCallbackPrivate> {
    Q_OBJECT
public:
    // No registerMetaTypes() in this class, as double and bool need no registration for queued
    // signals.
    explicit APIVeltrixAudioHeadphoneOutputCallback(QObject* parent = nullptr);
    explicit APIVeltrixAudioHeadphoneOutputCallback(IVynSwitcherVeltrixAudioHeadphoneOutput* output, QObject* parent = nullptr);
    ~APIVeltrixAudioHeadphoneOutputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    // Talkback and sidetone rows only where the output has them.
    void flush();

signals:
    void gainChanged(double gain);
    void inputMasterOutGainChanged(double gain);
    void inputMasterOutMuteChanged(bool mute);
    // Arrives on a talkback event, or from flush() if the output has talkback. A receiver that
    // gets nothing after flush() should therefore not take a gain of 0 for granted.
    void inputTalkbackGainChanged(double gain);
    void inputTalkbackMuteChanged(bool mute);
    void inputSidetoneGainChanged(double gain);
};

// Mixes two kinds of bool result: the gain getters and the setters return success, while the mute
// and has... methods return the flag itself.
class APIVeltrixAudioHeadphoneOutput : public APIVeltrixAudioHeadphoneOutputCallback {
    Q_OBJECT
public:
    explicit APIVeltrixAudioHeadphoneOutput(QObject* parent = nullptr);
    explicit APIVeltrixAudioHeadphoneOutput(IVynSwitcherVeltrixAudioHeadphoneOutput* output, QObject* parent = nullptr);
    ~APIVeltrixAudioHeadphoneOutput() override;

    bool getGain(double& gain);
    bool getInputMasterOutGain(double& gain);
    bool getInputTalkbackGain(double& gain);
    bool getInputSidetoneGain(double& gain);
    // The flags themselves: true only when bound, the call succeeded and the flag is set.
    bool getInputMasterOutMute();
    bool getInputTalkbackMute();
    // The capability queries go to the library each time and answer false when unbound, so ask
    // them after binding and not in advance.
    bool hasSolo();
    bool hasMute();
    bool hasTalkback();
    bool hasSidetone();

public slots:
    // Success means that the library accepted the call; the new value is announced separately
    // through gainChanged once its event arrives.
    bool setGain(double gain);
    bool setInputMasterOutGain(double gain);
    bool setInputMasterOutMute(bool mute);
    bool setInputTalkbackGain(double gain);
    bool setInputTalkbackMute(bool mute);
    bool setInputSidetoneGain(double gain);
};
