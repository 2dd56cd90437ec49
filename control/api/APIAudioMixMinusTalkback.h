// Wrappers of a mix-minus output and of a talkback channel: change signals and replay.
#pragma once

#include "APIAudioTypes.h"
#include "APICallback.h"
#include "COMPtr.h"

#include <QVector>

class APIMixMinusOutputCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherMixMinusOutputCallback> {};

class APITalkbackCallbackPrivate : public APICallbackPrivate<IVynSwitcherTalkbackCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t audioInputId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType, audioInputId) : HRESULT(0);
    }
};

class APIMixMinusOutputCallback
    : public APICallback<IVynSwitcherMixMinusOutput, IVynSwitcherMixMinusOutputCallback, APIMixMinusOutputCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIMixMinusOutputCallback(QObject* parent = nullptr);
    explicit APIMixMinusOutputCallback(IVynSwitcherMixMinusOutput* output, QObject* parent = nullptr);
    ~APIMixMinusOutputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void availableAudioModesChanged(VynSwitcherMixMinusOutputAudioMode modes);
    void audioModeChanged(VynSwitcherMixMinusOutputAudioMode mode);
    void hasAudioInputIdForMixMinusChanged(bool hasAudioInputId);
    void audioInputIdForMixMinusChanged(VynSwitcherAudioInputId audioInputId);

protected:
    void init();
};

class APITalkbackCallback
    : public APICallback<IVynSwitcherTalkback, IVynSwitcherTalkbackCallback, APITalkbackCallbackPrivate> {
    Q_OBJECT
public:
    explicit APITalkbackCallback(QObject* parent = nullptr);
    explicit APITalkbackCallback(IVynSwitcherTalkback* talkback, QObject* parent = nullptr);
    ~APITalkbackCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t audioInputId) override;

    // The replay for every audio input of a Veltrix mixer: false once the inputs were walked,
    // true when unbound or when the mixer gives no input iterator.
    bool flushVeltrix(COMPtr<IVynSwitcherVeltrixAudioMixer> mixer);

public slots:
    // The channel's SDI muting, then each given input that can mute SDI (the microphone state
    // is not replayed).
    void flush(QVector<VynSwitcherAudioInputId> inputIds);

signals:
    void muteSDIChanged(bool muteSDI);
    void inputMuteSDIChanged(VynSwitcherAudioInputId inputId, bool muteSDI);
    void inputSupportsMuteSDIChanged(VynSwitcherAudioInputId inputId, bool supportsMuteSDI);
    void microphoneMutedChanged(bool microphoneMuted);

protected:
    void init();
    void replayInput(int64_t inputId);
};
