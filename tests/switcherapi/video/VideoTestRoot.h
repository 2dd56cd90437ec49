// A fake root for the video objects: records every send, answers the capability questions from
// fields the test sets, and counts references.
#pragma once

#include "VynVideoRoot.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Stands between the video objects and a connection, so a test can read back the exact bytes they
// send and steer what they are told. Sends and label uploads land in vectors under one mutex, and
// log keeps the order between the two kinds. The answers are plain fields read without that mutex,
// so a test sets them while no other thread is calling in. EventRecorder collects what the objects
// report in the other direction, and HostAtom with Put16 builds the received messages that make
// them report.
class FakeVideoRoot : public VynVideoRoot {
public:
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT SendAtom(const uint8_t* wire) override
    {
        // The message states its own length, high byte first: 0x00 0x0C copies 12 bytes. The
        // buffer must hold at least that many.
        uint16_t size = uint16_t((wire[0] << 8) | wire[1]);
        std::lock_guard<std::mutex> l(mu);
        log.push_back("send");
        sent.emplace_back(wire, wire + size);
        return sendResult;
    }
    bool IsInputIdValid(int64_t id) override { return inputs.count(id) != 0; }
    HRESULT GetProductId(uint32_t* id) override
    {
        *id = productId;
        return S_OK;
    }
    const VideoModeRow* GetVideoModeInfo() override { return VideoMode(videoMode); }
    bool HasDVETransition() override { return dve; }
    bool HasStingerTransition() override { return stinger; }
    bool HasAdvancedChroma() override { return advancedChroma; }
    uint32_t GetMultiViewCount() override { return multiViews; }
    uint8_t GetLabelClass() override { return labelClass; }
    HRESULT QueueLabelUpload(uint32_t slot, const uint8_t*, uint32_t size) override
    {
        std::lock_guard<std::mutex> l(mu);
        log.push_back("label");
        uploads.emplace_back(slot, size);
        return uploadResult;
    }
    // Returns a copy taken under the lock, so the caller can walk it while another thread sends.
    std::vector<Bytes> Sent()
    {
        std::lock_guard<std::mutex> l(mu);
        return sent;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> l(mu);
        sent.clear();
        log.clear();
        uploads.clear();
    }

    // Starts at one and nothing is deleted at zero, so a test can check for 1 to prove that
    // references were paired.
    std::atomic<int> refs{1};
    std::mutex mu;
    std::vector<Bytes> sent;
    std::vector<std::string> log;
    std::vector<std::pair<uint32_t, uint32_t>> uploads;
    std::set<int64_t> inputs{1, 2, 3, 1000, 2001};
    HRESULT sendResult = S_OK;
    HRESULT uploadResult = S_OK;
    uint32_t productId = 0;
    uint32_t videoMode = 0;
    bool dve = true;
    bool stinger = true;
    bool advancedChroma = false;
    uint32_t multiViews = 0;
    uint8_t labelClass = 0;
};

// Records the events of any single-argument callback interface.
template <class Callback> class EventRecorder : public Callback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        std::lock_guard<std::mutex> l(mu);
        events.push_back(event);
        return S_OK;
    }
    std::vector<uint32_t> Events()
    {
        std::lock_guard<std::mutex> l(mu);
        return events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> l(mu);
        events.clear();
    }
    std::atomic<int> refs{1};
    std::mutex mu;
    std::vector<uint32_t> events;
};

// A received atom in host order: size and code in the header, then byte and u16 fields.
inline Bytes HostAtom(const char (&code)[5], uint16_t size)
{
    // Fields that a test leaves alone read as zero. The size must be at least 8, because the
    // header is written unconditionally.
    Bytes b(size, 0);
    std::memcpy(b.data(), &size, 2);
    // The first character becomes the most significant byte, so the number is the same on hosts of
    // either byte order.
    uint32_t c = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                 (uint32_t(uint8_t(code[2])) << 8) | uint8_t(code[3]);
    std::memcpy(b.data() + 4, &c, 4);
    return b;
}
inline void Put16(Bytes& b, size_t offset, uint16_t v) { std::memcpy(b.data() + offset, &v, 2); }
