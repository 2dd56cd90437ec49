// Wrappers of the classic audio mixer: the mixer (APIAudioMixerCallback, with getters and
// setters in APIAudioMixer), each input (APIAudioInput), an input's RCA-to-XLR option, the
// monitor output and the headphone output. Values pass unchanged in the library's units.
#pragma once

#include "APIAudioTypes.h"
#include "APICallback.h"

// ---- Sinks ---------------------------------------------------------------------------------

class APIAudioMixerCallbackPrivate : public APICallbackPrivate<IVynSwitcherAudioMixerCallback> {
public:
    // With no owner the event is dropped and answered with 0, success, so a callback that comes
    // after the owner was cleared is no error for the library.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        // Held for the whole call and not just for the test: code that changes owner under this
        // mutex has to wait until a running notification, with its directly connected slots, is
        // done.
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType) : HRESULT(0);
    }
    // The mixer has a sink class of its own because its meter method has this name, where the
    // template below overrides LevelNotification.
    HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double left, double right, double peakLeft,
                                                          double peakRight) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->ProgramOutLevelNotification(left, right, peakLeft, peakRight) : HRESULT(0);
    }
};

// Sink of the callbacks with Notify and a four-value LevelNotification.
template <class ICallback>
class APIAudioLevelCallbackPrivate : public APICallbackPrivate<ICallback> {
public:
    // The owner's type has to offer Notify() with one code and LevelNotification() with four
    // doubles, or the sink does not compile.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        // The this-> is required: the base class depends on ICallback, so a plain mutex or owner
        // would not be looked up in it.
        std::lock_guard<std::mutex> lock(this->mutex);
        return this->owner ? this->owner->Notify(eventType) : HRESULT(0);
    }
    // Takes the same mutex as Notify(), so level messages and change codes of one sink never
    // overlap, and a slow direct slot on one holds up the other.
    HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft, double peakRight) override
    {
        std::lock_guard<std::mutex> lock(this->mutex);
        return this->owner ? this->owner->LevelNotification(left, right, peakLeft, peakRight) : HRESULT(0);
    }
};

// The input and the monitor output receive both codes and levels, so their sinks add nothing to
// the template; the class names serve as the sink argument of APICallback.
class APIAudioInputPrivate : public APIAudioLevelCallbackPrivate<IVynSwitcherAudioInputCallback> {};
class APIAudioMonitorOutputCallbackPrivate : public APIAudioLevelCallbackPrivate<IVynSwitcherAudioMonitorOutputCallback> {};
// The XLR and headphone wrappers have Notify() but no level method, so their sinks build on the
// code-only base.
class APIAudioInputXLRCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherAudioInputXLRCallback> {};
class APIAudioHeadphoneOutputCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherAudioHeadphoneOutputCallback> {};

// ---- Mixer ---------------------------------------------------------------------------------

class APIAudioMixerCallback
    : public APICallback<IVynSwitcherAudioMixer, IVynSwitcherAudioMixerCallback, APIAudioMixerCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIAudioMixerCallback(QObject* parent = nullptr);
    // A bare nullptr as the only argument fits this constructor and the one above equally and does
    // not compile; leave it out or pass a typed pointer.
    explicit APIAudioMixerCallback(IVynSwitcherAudioMixer* mixer, QObject* parent = nullptr);
    ~APIAudioMixerCallback() override;

    // Virtual, so an override in a subclass also serves flush(), which calls it for each replayed
    // code.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double left, double right, double peakLeft,
                                                          double peakRight) override;

public slots:
    // Signals sent during construction reach nobody, since nothing can be connected yet. Connect
    // first, then call this to receive the current values.
    void flush();

signals:
    // Gives the value read at the time of emission. flush() emits it without any change having
    // happened, so listeners must accept repeated values.
    void gainChanged(double gain);
    void balanceChanged(double balance);
    void followFadeToBlackChanged(bool followFadeToBlack);
    void afvTransitionChanged(bool transition);
    // Not part of flush(): levels come only when the library sends them.
    void levelNotification(double left, double right, double peakLeft, double peakRight);
};

// Adds direct calls to the signals of its base. Only the follow-fade-to-black flag can be read on
// demand here; gain, balance and the crossfade flag are learned from the signals.
class APIAudioMixer : public APIAudioMixerCallback {
    Q_OBJECT
public:
    explicit APIAudioMixer(QObject* parent = nullptr);
    explicit APIAudioMixer(IVynSwitcherAudioMixer* mixer, QObject* parent = nullptr);
    ~APIAudioMixer() override;

    bool getProgramOutFollowFadeToBlack(bool& follow);

public slots:
    bool setGain(double gain);
    bool setProgramOutFollowFadeToBlack(bool follow);
    // Asks the switcher to start or stop its meter messages for the whole mixer.
    bool setAllLevelNotificationsEnable(bool enabled);
    // Emits nothing itself; the effect can show only in a later levelNotification.
    bool resetAllLevelNotificationPeaks();
    bool resetProgramOutLevelNotificationPeaks();
};

// ---- Inputs --------------------------------------------------------------------------------

class APIAudioInput : public APICallback<IVynSwitcherAudioInput, IVynSwitcherAudioInputCallback, APIAudioInputPrivate> {
    Q_OBJECT
public:
    explicit APIAudioInput(QObject* parent = nullptr);
    explicit APIAudioInput(IVynSwitcherAudioInput* input, QObject* parent = nullptr);
    ~APIAudioInput() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft, double peakRight) override;

    // Use id only after a true result, since it is written back on failure as well.
    bool getAudioInputId(long long& id);
    bool getAudioInputType(unsigned int& type);
    bool getGain(double& gain);
    bool getBalance(double& balance);
    bool getMixedIn(bool& mixedIn);
    // Yields a plain number, where setMixOption() takes the library's option type.
    bool getMixOption(unsigned int& mixOption);

public slots:
    void flush();
    bool setGain(double gain);
    bool setBalance(double balance);
    bool setMixOption(VynSwitcherAudioMixOption mixOption);
    bool resetLevelNotificationPeaks();

signals:
    void mixOptionChanged(VynSwitcherAudioMixOption mixOption);
    void gainChanged(double gain);
    void balanceChanged(double balance);
    void mixedInChanged(bool mixedIn);
    void levelNotification(double left, double right, double peakLeft, double peakRight);

protected:
    // Static, so it relies on no object state and can run first in a constructor, before an
    // interface is bound.
    static void registerMetaTypes();
};

// The RCA-to-XLR option of an input; replays only on inputs that have it.
class APIAudioInputXLRCallback
    : public APICallback<IVynSwitcherAudioInputXLR, IVynSwitcherAudioInputXLRCallback, APIAudioInputXLRCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIAudioInputXLRCallback(QObject* parent = nullptr);
    explicit APIAudioInputXLRCallback(IVynSwitcherAudioInputXLR* xlr, QObject* parent = nullptr);
    ~APIAudioInputXLRCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    // On an input without the option nothing is emitted, so a listener can't take silence for a
    // disabled option.
    void flush();

signals:
    void inputRCAToXLREnabledChanged(bool enabled);
};

// ---- Monitor output ------------------------------------------------------------------------

class APIAudioMonitorOutputCallback
    : public APICallback<IVynSwitcherAudioMonitorOutput, IVynSwitcherAudioMonitorOutputCallback,
                         APIAudioMonitorOutputCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIAudioMonitorOutputCallback(QObject* parent = nullptr);
    explicit APIAudioMonitorOutputCallback(IVynSwitcherAudioMonitorOutput* output, QObject* parent = nullptr);
    ~APIAudioMonitorOutputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE LevelNotification(double left, double right, double peakLeft, double peakRight) override;

public slots:
    void flush();

signals:
    void monitorEnabledChanged(bool monitorEnabled);
    void gainChanged(double gain);
    void muteChanged(bool mute);
    void soloChanged(bool solo);
    // Sent for its own code whatever the solo flag says, so an id arriving here does not mean that
    // solo is on.
    void soloInputChanged(VynSwitcherAudioInputId soloInputId);
    void dimChanged(bool dim);
    void dimLevelChanged(double dimLevel);
    void levelNotification(double left, double right, double peakLeft, double peakRight);

protected:
    static void registerMetaTypes();
};

// The flags and the solo input can be read on demand. Gain and dim level can only be set; their
// current values come through gainChanged and dimLevelChanged, after a change or a flush().
class APIAudioMonitorOutput : public APIAudioMonitorOutputCallback {
    Q_OBJECT
public:
    explicit APIAudioMonitorOutput(QObject* parent = nullptr);
    explicit APIAudioMonitorOutput(IVynSwitcherAudioMonitorOutput* output, QObject* parent = nullptr);
    ~APIAudioMonitorOutput() override;

    bool getMonitorEnabled(bool& monitorEnabled);
    bool getMute(bool& mute);
    bool getSolo(bool& solo);
    bool getDim(bool& dim);
    // Shares the contract of APIAudioInput::getAudioInputId(): the variable is written back even
    // when the result is false.
    bool getSoloInputId(long long& soloInputId);

public slots:
    bool setMonitorEnabled(bool monitorEnabled);
    bool setGain(double gain);
    bool setMute(bool mute);
    bool setSolo(bool solo);
    // Sign-extended to the 64-bit input id.
    bool setSoloInputId(int soloInputId);
    bool setDim(bool dim);
    bool setDimLevel(double dimLevel);
};

// ---- Headphone output ----------------------------------------------------------------------

class APIAudioHeadphoneOutputCallback
    : public APICallback<IVynSwitcherAudioHeadphoneOutput, IVynSwitcherAudioHeadphoneOutputCallback,
                         APIAudioHeadphoneOutputCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIAudioHeadphoneOutputCallback(QObject* parent = nullptr);
    explicit APIAudioHeadphoneOutputCallback(IVynSwitcherAudioHeadphoneOutput* output, QObject* parent = nullptr);
    ~APIAudioHeadphoneOutputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    // Replays the four gains one after another. This wrapper has no level signal, so the replay
    // covers all that it can emit.
    void flush();

signals:
    void gainChanged(double gain);
    void inputProgramOutGainChanged(double gain);
    void inputTalkbackGainChanged(double gain);
    void inputSidetoneGainChanged(double gain);
};

// Each of the four gains has both a getter and a setter here, so a caller need not wait for a
// signal to learn a value.
class APIAudioHeadphoneOutput : public APIAudioHeadphoneOutputCallback {
    Q_OBJECT
public:
    explicit APIAudioHeadphoneOutput(QObject* parent = nullptr);
    explicit APIAudioHeadphoneOutput(IVynSwitcherAudioHeadphoneOutput* output, QObject* parent = nullptr);
    ~APIAudioHeadphoneOutput() override;

    bool getGain(double& gain);
    bool getInputProgamOutGain(double& gain);
    bool getInputTalkbackGain(double& gain);
    bool getInputSidetoneGain(double& gain);

public slots:
    // Like the other setters, it leaves the signals alone: a listener hears of the new gain only
    // when Notify() runs for it.
    bool setGain(double gain);
    bool setInputProgramOutGain(double gain);
    bool setInputTalkbackGain(double gain);
    bool setInputSidetoneGain(double gain);
};
