// The switcher's live stream and recorder settings in a profile ("Output"): "LiveStream" with the
// service, URL, key and low latency, its "Credentials" (user name and password, sent in one call)
// and its video and audio "bitrate" pairs (each sent in one call), and "Record" with the file name,
// recording in all cameras and, where the recorder supports it (fixed at set-up), all ISO inputs.
// The branch exists only for a switcher with both the streaming and the recording interface.
//
// The key, user name and password are the operator's own: they go into the profile file (which
// the tasks write readable by the user only) and back to the switcher, and are never logged.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherRecordingAPI.h"

class ProfileNodeStreamingRecording : public ProfileNode {
public:
    explicit ProfileNodeStreamingRecording(IVynSwitcher* switcher);
    ~ProfileNodeStreamingRecording() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherStreamRTMP> m_stream;
    COMPtr<IVynSwitcherRecordAV> m_record;
};

class ProfileNodeStreaming : public ProfileNode {
public:
    class ProfileNodeCredentials : public ProfileNode {
    public:
        explicit ProfileNodeCredentials(ProfileNodeStreaming* stream);
        int32_t toApi(const QString& path) override;
        int32_t setUp() override;

    private:
        ProfileNodeStreaming* m_streamNode;
        ProfilePropertyQString* m_user = nullptr;
        ProfilePropertyQString* m_password = nullptr;
    };

    // A low and high bitrate pair, read and sent together.
    class ProfileNodeBitrate : public ProfileNode {
    public:
        ProfileNodeBitrate(const QString& name, ProfileNodeStreaming* stream);
        int32_t toApi(const QString& path) override;
        int32_t setUp() override;
        virtual HRESULT setBitrates(uint32_t low, uint32_t high) = 0;
        virtual HRESULT getBitrates(uint32_t& low, uint32_t& high) const = 0;

    protected:
        ProfileNodeStreaming* m_streamNode;

    private:
        ProfilePropertyU32* m_low = nullptr;
        ProfilePropertyU32* m_high = nullptr;
    };

    class ProfileNodeVideoBitrate : public ProfileNodeBitrate {
    public:
        explicit ProfileNodeVideoBitrate(ProfileNodeStreaming* stream);
        HRESULT setBitrates(uint32_t low, uint32_t high) override;
        HRESULT getBitrates(uint32_t& low, uint32_t& high) const override;
    };

    class ProfileNodeAudioBitrate : public ProfileNodeBitrate {
    public:
        explicit ProfileNodeAudioBitrate(ProfileNodeStreaming* stream);
        HRESULT setBitrates(uint32_t low, uint32_t high) override;
        HRESULT getBitrates(uint32_t& low, uint32_t& high) const override;
    };

    ProfileNodeStreaming(ProfileNodeStreamingRecording* parent, COMPtr<IVynSwitcherStreamRTMP> stream);
    ~ProfileNodeStreaming() override;

    int32_t setUp() override;
    COMPtr<IVynSwitcherStreamRTMP> stream() const { return m_stream; }

private:
    ProfileNodeStreamingRecording* m_parent;
    COMPtr<IVynSwitcherStreamRTMP> m_stream;
};

class ProfileNodeRecording : public ProfileNode {
public:
    ProfileNodeRecording(ProfileNodeStreamingRecording* parent, COMPtr<IVynSwitcherRecordAV> recorder);
    ~ProfileNodeRecording() override;

    int32_t setUp() override;
    COMPtr<IVynSwitcherRecordAV> recorder() const { return m_record; }

private:
    ProfileNodeStreamingRecording* m_parent;
    COMPtr<IVynSwitcherRecordAV> m_record;
};
