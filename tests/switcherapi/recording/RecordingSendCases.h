// One table of (call, expected bytes) for every message the recorder and the streamer send,
// shared by the parser-fed tests and the end-to-end tests at the simulator.
#pragma once

#include "AtomBytes.h"
#include "VynCommon.h"
#include "VynSwitcherRecordingAPI.h"

#include <functional>
#include <string>
#include <vector>

namespace rectest {

using sim::Bytes;
using sim::ByteWriter;
using sim::MakeAtom;

// A new string the caller releases.
inline CFStringRef Str(const std::string& utf8)
{
    CFStringRef s = nullptr;
    VynstringFromStdString(&s, utf8);
    return s;
}

constexpr HRESULT kNothingSent = S_FALSE;

inline std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

inline Bytes Out(const char (&code)[5], size_t size, const std::function<void(ByteWriter&)>& fill = {})
{
    Bytes a = MakeAtom(code, size);
    ByteWriter w(a);
    if (fill)
        fill(w);
    return a;
}

// Calls a setter with a new string and releases it.
template <class Fn> inline HRESULT WithString(const std::string& text, Fn fn)
{
    CFStringRef s = Str(text);
    HRESULT r = fn(s);
    CFRelease(s);
    return r;
}

inline const std::string k128(128, 'n');
// 127 ASCII bytes then a two-byte character: cut before the character.
inline const std::string kSplit = std::string(127, 'a') + "\xC3\xA9" + "z";
inline const std::string kKey = "live_8f3a-secret-key";

struct SendCase {
    const char* name;
    uint16_t recorderFlags; // fed before the call
    uint16_t streamFlags;
    std::function<HRESULT(IVynSwitcherRecordAV*, IVynSwitcherStreamRTMP*)> call;
    HRESULT result;
    Bytes expected; // empty: nothing sent
};

inline std::vector<SendCase> SendCases()
{
    using R = IVynSwitcherRecordAV*;
    using S = IVynSwitcherStreamRTMP*;
    return {
        {"StartRecording", 0x0002, 1, [](R r, S) { return r->StartRecording(); }, S_OK,
         Out("RcTM", 12, [](ByteWriter& w) { w.u8(8, 1); })},
        {"StartRecordingWhileRecording", 0x0003, 1, [](R r, S) { return r->StartRecording(); }, kNothingSent, {}},
        {"StopRecording", 0x0003, 1, [](R r, S) { return r->StopRecording(); }, S_OK, Out("RcTM", 12)},
        {"StopRecordingWhileIdle", 0x0002, 1, [](R r, S) { return r->StopRecording(); }, kNothingSent, {}},
        {"SwitchDisk", 0x0003, 1, [](R r, S) { return r->SwitchDisk(); }, S_OK, Out("RMSp", 8)},
        {"SwitchDiskWhileIdle", 0x0002, 1, [](R r, S) { return r->SwitchDisk(); }, E_FAIL, {}},
        {"SetFilename", 0x0002, 1, [](R r, S) { return WithString("Show 1", [&](CFStringRef s) { return r->SetFilename(s); }); },
         S_OK, Out("CRMS", 152, [](ByteWriter& w) { w.u8(8, 1).text(9, 128, "Show 1"); })},
        {"SetFilename128BytesHasNoTerminator", 0x0002, 1,
         [](R r, S) { return WithString(k128, [&](CFStringRef s) { return r->SetFilename(s); }); }, S_OK,
         Out("CRMS", 152, [](ByteWriter& w) { w.u8(8, 1).text(9, 128, k128); })},
        {"SetFilenameCutAtCharacter", 0x0002, 1,
         [](R r, S) { return WithString(kSplit, [&](CFStringRef s) { return r->SetFilename(s); }); }, S_OK,
         Out("CRMS", 152, [](ByteWriter& w) { w.u8(8, 1).text(9, 128, std::string(127, 'a')); })},
        {"SetFilenameWhileRecording", 0x0003, 1,
         [](R r, S) { return WithString("x", [&](CFStringRef s) { return r->SetFilename(s); }); }, E_FAIL, {}},
        {"SetRecordInAllCameras", 0x0003, 1, [](R r, S) { return r->SetRecordInAllCameras(true); }, S_OK,
         Out("CRMS", 152, [](ByteWriter& w) { w.u8(8, 8).u8(148, 1); })},
        {"SetRecordAllISOInputs", 0x0002, 1, [](R r, S) { return r->SetRecordAllISOInputs(true); }, S_OK,
         Out("ISOi", 12, [](ByteWriter& w) { w.u8(8, 1); })},
        {"SetRecordAllISOInputsWhileRecording", 0x0003, 1, [](R r, S) { return r->SetRecordAllISOInputs(true); },
         E_FAIL, {}},
        {"SetRecordAllISOInputsWhileStopping", 0x0083, 1, [](R r, S) { return r->SetRecordAllISOInputs(false); },
         S_OK, Out("ISOi", 12)},
        {"SetWorkingSetDiskSlot0", 0x0002, 1, [](R r, S) { return r->SetWorkingSetDisk(0, 2); }, S_OK,
         Out("CRMS", 152, [](ByteWriter& w) { w.u8(8, 2).u32(140, 2); })},
        {"SetWorkingSetDiskSlot1", 0x0002, 1, [](R r, S) { return r->SetWorkingSetDisk(1, 1); }, S_OK,
         Out("CRMS", 152, [](ByteWriter& w) { w.u8(8, 4).u32(144, 1); })},
        {"SetWorkingSetDiskBadSlot", 0x0002, 1, [](R r, S) { return r->SetWorkingSetDisk(2, 1); }, E_INVALIDARG, {}},
        {"SetWorkingSetDiskUnknownDisk", 0x0002, 1, [](R r, S) { return r->SetWorkingSetDisk(0, 99); }, E_FAIL, {}},
        {"RequestRecordingDuration", 0x0003, 1, [](R r, S) { return r->RequestDuration(); }, S_OK, Out("RMDR", 8)},
        {"RequestRecordingDurationWhileIdle", 0x0002, 1, [](R r, S) { return r->RequestDuration(); }, E_FAIL, {}},

        {"StartStreaming", 0x0002, 1, [](R, S s) { return s->StartStreaming(); }, S_OK,
         Out("StrR", 12, [](ByteWriter& w) { w.u8(8, 1); })},
        {"StartStreamingWhileConnecting", 0x0002, 2, [](R, S s) { return s->StartStreaming(); }, kNothingSent, {}},
        {"StopStreaming", 0x0002, 4, [](R, S s) { return s->StopStreaming(); }, S_OK, Out("StrR", 12)},
        {"StopStreamingBeforeFirstStatus", 0x0002, 0, [](R, S s) { return s->StopStreaming(); }, S_OK, Out("StrR", 12)},
        {"StopStreamingWhileIdle", 0x0002, 1, [](R, S s) { return s->StopStreaming(); }, kNothingSent, {}},
        {"SetServiceName", 0x0002, 1,
         [](R, S s) { return WithString("Service", [&](CFStringRef t) { return s->SetServiceName(t); }); }, S_OK,
         Out("CRSS", 1108, [](ByteWriter& w) { w.u8(8, 1).text(9, 64, "Service"); })},
        {"SetUrl", 0x0002, 1,
         [](R, S s) { return WithString("rtmp://a.example/live", [&](CFStringRef t) { return s->SetUrl(t); }); },
         S_OK, Out("CRSS", 1108, [](ByteWriter& w) { w.u8(8, 2).text(73, 512, "rtmp://a.example/live"); })},
        {"SetKey", 0x0002, 1, [](R, S s) { return WithString(kKey, [&](CFStringRef t) { return s->SetKey(t); }); },
         S_OK, Out("CRSS", 1108, [](ByteWriter& w) { w.u8(8, 4).text(585, 512, kKey); })},
        {"SetKeyCutAt512", 0x0002, 1,
         [](R, S s) {
             return WithString(std::string(511, 'k') + "\xE2\x82\xAC", [&](CFStringRef t) { return s->SetKey(t); });
         },
         S_OK, Out("CRSS", 1108, [](ByteWriter& w) { w.u8(8, 4).text(585, 512, std::string(511, 'k')); })},
        {"SetKeyWhileStreaming", 0x0002, 4,
         [](R, S s) { return WithString(kKey, [&](CFStringRef t) { return s->SetKey(t); }); }, E_FAIL, {}},
        {"SetKeyBeforeFirstStatus", 0x0002, 0,
         [](R, S s) { return WithString(kKey, [&](CFStringRef t) { return s->SetKey(t); }); }, E_FAIL, {}},
        {"SetVideoBitrates", 0x0002, 1, [](R, S s) { return s->SetVideoBitrates(0x01020304, 0x0A0B0C0D); }, S_OK,
         Out("CRSS", 1108, [](ByteWriter& w) { w.u8(8, 8).u32(1100, 0x01020304).u32(1104, 0x0A0B0C0D); })},
        {"SetAudioBitrates", 0x0002, 1, [](R, S s) { return s->SetAudioBitrates(128000, 256000); }, S_OK,
         Out("STAB", 16, [](ByteWriter& w) { w.u32(8, 128000).u32(12, 256000); })},
        {"SetAudioBitratesWhileStopping", 0x0002, 0x20, [](R, S s) { return s->SetAudioBitrates(1, 2); }, E_FAIL, {}},
        {"RequestStreamingDurationWhileIdle", 0x0002, 1, [](R, S s) { return s->RequestDuration(); }, S_OK,
         Out("SRDR", 8)},
        {"SetAuthentication", 0x0002, 1,
         [](R, S s) {
             CFStringRef u = Str("operator"), p = Str("pa55word");
             HRESULT r = s->SetAuthentication(u, p);
             CFRelease(u);
             CFRelease(p);
             return r;
         },
         S_OK, Out("SAth", 136, [](ByteWriter& w) { w.text(8, 64, "operator").text(72, 64, "pa55word"); })},
        {"SetLowLatency", 0x0002, 1, [](R, S s) { return s->SetLowLatency(true); }, S_OK,
         Out("SLow", 12, [](ByteWriter& w) { w.u8(8, 1); })},
        {"SetLowLatencyWhileConnecting", 0x0002, 8, [](R, S s) { return s->SetLowLatency(true); }, E_FAIL, {}},
    };
}

} // namespace rectest
