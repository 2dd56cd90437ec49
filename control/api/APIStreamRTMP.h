// Rebindable wrapper of the switcher's live streamer. The stream key and the account's password
// travel in its signals because the settings page needs them: never log or trace them.
#pragma once

#include "APICallback.h"
#include "VynSwitcherRecordingAPI.h"

#include <QString>

// Declares the path from the streamer's callback interface to Qt signals, and the commands back.
// APIStreamRTMPCallbackPrivate receives the library's calls, APIStreamRTMPCallback has the
// matching Notify and NotifyStatus that emit the signals, and APIStreamRTMP adds reads and
// settings on the same bound interface. A listener that connects late calls flush to get the
// current values.
class APIStreamRTMPCallbackPrivate : public APICallbackPrivate<IVynSwitcherStreamRTMPCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) override;
};

class APIStreamRTMPCallback
    : public APICallback<IVynSwitcherStreamRTMP, IVynSwitcherStreamRTMPCallback, APIStreamRTMPCallbackPrivate> {
    Q_OBJECT
public:
    // Pass no argument for an unbound wrapper: a lone nullptr fits both constructors and does not
    // compile.
    explicit APIStreamRTMPCallback(QObject* parent = nullptr);
    explicit APIStreamRTMPCallback(IVynSwitcherStreamRTMP* streamer, QObject* parent = nullptr);
    ~APIStreamRTMPCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE NotifyStatus(uint32_t state, uint32_t error) override;

public slots:
    // Replays the whole state, the status first.
    void flush();

signals:
    void streamingStatusChanged(VynSwitcherStreamRTMPState state, VynSwitcherStreamRTMPError error);
    void streamingUrlChanged(QString url);
    void streamingKeyChanged(QString key);
    // Both bitrates are uint32_t and travel low first, in the signals, getters and setters alike;
    // a swapped pair compiles unnoticed.
    void streamingVideoBitratesChanged(uint32_t lowBitrate, uint32_t highBitrate);
    void streamingAudioBitratesChanged(uint32_t lowBitrate, uint32_t highBitrate);
    void streamingServiceNameChanged(QString serviceName);
    void streamingTimecodeChanged(int hours, int minutes, int seconds, int frames, bool dropFrame);
    void encodingBitrateChanged(uint32_t encodingBitrate);
    void cachedUsedChanged(double cacheUsed);
    // User name and password come in one signal, so a listener never pairs a new name with an old
    // password.
    void streamingAuthenticationChanged(QString username, QString password);
    void lowLatencyChanged(bool lowLatency);
};

class APIStreamRTMP : public APIStreamRTMPCallback {
    Q_OBJECT
public:
    explicit APIStreamRTMP(QObject* parent = nullptr);
    explicit APIStreamRTMP(IVynSwitcherStreamRTMP* streamer, QObject* parent = nullptr);
    ~APIStreamRTMP() override;

    // False when unbound or unreadable.
    bool isStreaming();
    bool getServiceName(QString& serviceName);
    bool getUrl(QString& url);
    bool getKey(QString& key);
    bool getVideoBitrates(uint32_t& low, uint32_t& high);
    bool getAudioBitrates(uint32_t& low, uint32_t& high);
    bool getLowLatency(bool& lowLatency);

public slots:
    // One slot for both directions: true starts the stream, false stops it. The result tells
    // whether that call succeeded, not whether the stream is running; for that use isStreaming or
    // the status signal.
    bool streamRTMP(bool start);
    bool setServiceName(QString serviceName);
    bool setUrl(QString url);
    bool setKey(QString key);
    bool setVideoBitrates(uint32_t lowBitrate, uint32_t highBitrate);
    bool setAudioBitrates(uint32_t lowBitrate, uint32_t highBitrate);
    bool requestStreamingDuration();
    bool setAuthentication(QString username, QString password);
    bool setLowLatency(bool lowLatency);
};
