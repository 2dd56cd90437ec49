// Live streaming: status, service, URL, stream key, account, bitrates, low latency, time code,
// duration and statistics. The key, user name and password are kept in memory only and never
// written to any log.
#pragma once

#include "CVynSwitcherRecordingAdapters.h"
#include "CallbackList.h"
#include "VynFeature.h"
#include "VynRecordingCommon.h"

// Create it through CreateInstance: the constructor throws on a null root and does not test
// MutexOk. Callers reach the streamer through the root's QueryInterface, and their references
// count on the root.
class CVynSwitcherStreamRTMP final : public IVynSwitcherStreamRTMP, public VynFeature {
public:
    // Throws std::invalid_argument for a null root.
    explicit CVynSwitcherStreamRTMP(const VynFeatureArgs& args);
    // Overwrites the key, user name and password fields before the memory is released.
    ~CVynSwitcherStreamRTMP() override;
    // Null on allocation or mutex failure or without a root.
    static CVynSwitcherStreamRTMP* CreateInstance(const VynFeatureArgs& args);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // S_FALSE, with nothing sent, unless the stream is idle.
    HRESULT STDMETHODCALLTYPE StartStreaming() override;
    // S_FALSE, with nothing sent, when the stream is already idle.
    HRESULT STDMETHODCALLTYPE StopStreaming() override;
    HRESULT STDMETHODCALLTYPE IsStreaming(bool* streaming) override;
    HRESULT STDMETHODCALLTYPE GetStatus(uint32_t* state, uint32_t* error) override;
    // E_FAIL unless idle, E_POINTER for a null string, and longer text is cut to 64 bytes of whole
    // UTF-8 characters. SetUrl and SetKey follow the same rules with 512 bytes.
    HRESULT STDMETHODCALLTYPE SetServiceName(CFStringRef serviceName) override;
    HRESULT STDMETHODCALLTYPE GetServiceName(CFStringRef* serviceName) override;
    HRESULT STDMETHODCALLTYPE SetUrl(CFStringRef url) override;
    HRESULT STDMETHODCALLTYPE GetUrl(CFStringRef* url) override;
    HRESULT STDMETHODCALLTYPE SetKey(CFStringRef key) override;
    HRESULT STDMETHODCALLTYPE GetKey(CFStringRef* key) override;
    HRESULT STDMETHODCALLTYPE SetVideoBitrates(uint32_t first, uint32_t second) override;
    HRESULT STDMETHODCALLTYPE GetVideoBitrates(uint32_t* first, uint32_t* second) override;
    HRESULT STDMETHODCALLTYPE SetAudioBitrates(uint32_t first, uint32_t second) override;
    HRESULT STDMETHODCALLTYPE GetAudioBitrates(uint32_t* first, uint32_t* second) override;
    HRESULT STDMETHODCALLTYPE RequestDuration() override;
    HRESULT STDMETHODCALLTYPE GetDuration(uint64_t* duration) override;
    HRESULT STDMETHODCALLTYPE GetTimecode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames,
                                          bool* dropFrame) override;
    HRESULT STDMETHODCALLTYPE GetEncodingBitrate(uint32_t* bitrate) override;
    HRESULT STDMETHODCALLTYPE GetCacheUsed(double* cacheUsed) override;
    HRESULT STDMETHODCALLTYPE SetAuthentication(CFStringRef userName, CFStringRef password) override;
    HRESULT STDMETHODCALLTYPE GetAuthentication(CFStringRef* userName, CFStringRef* password) override;
    HRESULT STDMETHODCALLTYPE SetLowLatency(bool lowLatency) override;
    HRESULT STDMETHODCALLTYPE GetLowLatency(bool* lowLatency) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherStreamRTMPCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherStreamRTMPCallback* callback) override;

    // Whether the object mutex was made (see CreateInstance).
    bool MutexOk() const { return mMutex.Ok(); }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherStreamRTMP*>(this); }
    // Entry point for reports. Apart from the destructor's wipe, the stored fields below are
    // written nowhere else.
    void HandleRoutedAtom(uint32_t code, void* atom) override;

private:
    bool IsIdle();
    HRESULT SendSetupText(uint8_t mask, size_t offset, size_t width, CFStringRef text);
    HRESULT GetText(const uint8_t* field, size_t width, CFStringRef* out);
    void Notify(uint32_t event);

    // Guards the stored fields from mFlags to mLowLatency; mSubscribers is used without it.
    vyn_recording::Mutex mMutex;
    CallbackList<IVynSwitcherStreamRTMPCallback> mSubscribers;
    // Raw status flags of the last report; 0x0001 means idle.
    uint16_t mFlags = 0;
    // Text fields are stored at full width and have no NUL when the text fills them, so read them
    // through FieldText, SameText or StringFromField, not as C strings.
    uint8_t mService[64] = {};
    uint8_t mUrl[512] = {};
    uint8_t mKey[512] = {};
    uint32_t mVideoBitrates[2] = {0, 0};
    uint32_t mAudioBitrates[2] = {0, 0};
    uint8_t mTimecode[5] = {};
    uint64_t mDuration = 0;
    uint32_t mEncodingBitrate = 0;
    // Hundredths; GetCacheUsed divides by 100.
    uint16_t mCacheUsed = 0;
    uint8_t mUserName[64] = {};
    uint8_t mPassword[64] = {};
    // Kept as 0 or 1, so that reports can be compared directly.
    uint8_t mLowLatency = 0;
    // Declared last, so it is built after the members above and destroyed before them.
    VynStreamRTMPAdapters mCompat{this}; // the earlier streamer interfaces
};
