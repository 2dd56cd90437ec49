/*
 * Answers binary device-access messages made of little-endian 32-bit words, beginning with the
 * total size and a type. Type 1 opens a service by name and returns a handle, type 2 sends a
 * request on that handle, and type 3 closes it. serve checks the layout, logs the call in the
 * state, applies a scripted fault and lets answer read or change the simulated values. One mutex
 * covers the whole state, so messages are served one at a time.
 */
#include "SimDeviceAccessService.h"

#include <algorithm>

namespace sim {

namespace {
using Bytes = std::vector<uint8_t>;

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Doesn't check bounds: the caller must make sure that at + 4 bytes exist.
uint32_t get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Cuts or zero-pads to a fixed length: "1.2" at length 8 gives three characters and five zeros. A
// string that fills the field has no terminator.
Bytes text(const std::string& s, size_t length)
{
    Bytes b(length, 0);
    std::copy_n(s.begin(), std::min(s.size(), length), b.begin());
    return b;
}
Bytes u32(uint32_t v)
{
    Bytes b;
    put32(b, v);
    return b;
}
Bytes status(uint32_t code)
{
    Bytes r;
    put32(r, 0);
    put32(r, code);
    return r;
}

// The answer of one request: false for an unknown code or argument.
bool answer(SimDeviceAccessState& s, const SimDeviceAccessState::Request& r, Bytes& out)
{
    const bool sw = s.kind == SimDeviceAccessState::Kind::Switcher;
    // Missing input reads as 0, so a request without an argument acts on index 0 or stores 0.
    auto in32 = [&] { return r.input.size() >= 4 ? get32(r.input, 0) : 0u; };
    auto in8 = [&] { return size_t(r.input.empty() ? 0 : r.input[0]); };
    auto sentText = [&] { return r.sent.empty() ? std::string() : std::string(r.sent[0].begin(), r.sent[0].end()); };
    const std::string current = s.languageIndex < s.languages.size() ? s.languages[s.languageIndex] : "";
    switch (r.code) {
    case 0: out = {uint8_t(s.ready ? 1 : 0)}; return true;
    case 1: out = u32(s.fpgaVersion); return true;
    case 2: out = text(s.softwareVersion, 8); return true;
    case 3: out = u32(s.softwareChecksum); return true;
    default: break;
    }
    // Codes 0 to 3 are shared, but from 4 on the numbering depends on the kind: uixHash is code 4
    // on a switcher and 5 otherwise.
    if (sw) {
        switch (r.code) {
        case 4: out = u32(s.uixHash); return true;
        case 5: out = u32(s.fsblHash); return true;
        case 6: out = u32(s.languageHash); return true;
        case 7: out = text(current, 16); return true;
        case 8: out = text(s.macAddress, 12); return true;
        case 9: s.friendlyName = sentText(); return true;
        case 10: out = text(s.friendlyName, 63); return true;
        case 11: s.ipAddress = in32(); return true;
        case 12: out = u32(s.ipAddress); return true;
        case 13: s.netmask = in32(); return true;
        case 14: out = u32(s.netmask); return true;
        case 15: s.gateway = in32(); return true;
        case 16: out = u32(s.gateway); return true;
        case 17: ++s.networkUpdatesStarted; return true;
        case 18: ++s.networkUpdatesEnded; return true;
        case 19: out = {s.fileSystemId}; return true;
        // An index past the end returns false, which serve turns into status 22.
        case 20: if (in8() >= s.temperatures.size()) return false; out = {s.temperatures[in8()]}; return true;
        case 21: out = {s.fanStatus}; return true;
        case 22: if (in8() >= s.fanSpeeds.size()) return false; out = u32(s.fanSpeeds[in8()]); return true;
        case 23: if (in8() >= s.pwm.size()) return false; out = u32(s.pwm[in8()]); return true;
        default: return false;
        }
    }
    switch (r.code) {
    case 4: out = u32(s.powerDeliveryVersion); return true;
    case 5: out = u32(s.uixHash); return true;
    case 6: out = u32(s.fsblHash); return true;
    case 7: out = u32(s.languageHash); return true;
    case 8: out = text(current, 16); return true;
    case 9: out = text(s.macAddress, 12); return true;
    case 10: s.friendlyName = sentText(); return true;
    case 11: out = text(s.friendlyName, 63); return true;
    case 12: if (in32() >= s.languages.size()) return false; out = text(s.languages[in32()], 16); return true;
    case 13: out = u32(s.languageIndex); return true;
    case 14: out = u32(uint32_t(s.languages.size())); return true;
    case 15: if (in32() >= s.languages.size()) return false; s.languageIndex = in32(); return true;
    case 16: out = u32(s.fontsHash); return true;
    default: return false;
    }
}
} // namespace

SimDeviceAccessService::SimDeviceAccessService(const SimDeviceAccessState& state)
    : state_(state)
{
}

SimDeviceAccessState SimDeviceAccessService::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

// Replaces everything, including logs and open handles, so an earlier handle works only if the new
// state lists it.
void SimDeviceAccessService::setState(const SimDeviceAccessState& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

Bytes SimDeviceAccessService::serve(const Bytes& m)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SimDeviceAccessState& s = state_;
    if (m.size() < 8 || get32(m, 0) != m.size())
        return status(1);
    const uint32_t type = get32(m, 4);
    if (type == 1) {
        // The size test must come first, as m[8] holds the name length. "DeviceAccess" has 12
        // characters, so its message is 9 + 12 = 21 bytes.
        if (m.size() < 9 || m.size() != 9u + m[8])
            return status(1);
        const std::string name(m.begin() + 9, m.end());
        s.opened.push_back(name);
        if (name != "DeviceAccess" || s.refuseOpen)
            return status(2);
        const int h = s.nextHandle++;
        s.openHandles.push_back(h);
        Bytes r = status(0);
        put32(r, uint32_t(h));
        return r;
    }
    if (type == 3) {
        if (m.size() != 12)
            return status(1);
        const int h = int(get32(m, 8));
        s.closed.push_back(h);
        // Closing an unknown handle changes nothing here and still answers status 0.
        s.openHandles.erase(std::remove(s.openHandles.begin(), s.openHandles.end(), h), s.openHandles.end());
        return status(0);
    }
    if (type != 2 || m.size() < 28)
        return status(1);
    const int handle = int(get32(m, 8));
    SimDeviceAccessState::Request r;
    r.code = get32(m, 12);
    const uint32_t inLength = get32(m, 16);
    r.outLength = get32(m, 20);
    const uint32_t count = get32(m, 24);
    // The 4ull makes the sum 64-bit, so a huge inLength can't wrap past the check. With two
    // descriptors and 4 input bytes, descriptors start at 28, input at 36 and sent buffers at 40.
    if (count > 16 || m.size() < 28 + 4ull * count + inLength)
        return status(1);
    for (uint32_t i = 0; i < count; ++i)
        r.descriptors.push_back(get32(m, 28 + 4 * i));
    size_t at = 28 + 4 * count;
    r.input.assign(m.begin() + long(at), m.begin() + long(at + inLength));
    at += inLength;
    uint64_t fromDevice = 0;
    // The low 28 bits are a length. Bit 31 means that many bytes follow in the message, bit 30
    // that the reply needs room for them: 0x8000000C brings 12 bytes, 0x40000040 asks for 64.
    for (uint32_t w : r.descriptors) {
        if (w & 0x40000000u)
            fromDevice += w & 0x0FFFFFFF;
        if (!(w & 0x80000000u))
            continue;
        const size_t n = w & 0x0FFFFFFF;
        if (at + n > m.size())
            return status(1);
        r.sent.emplace_back(m.begin() + long(at), m.begin() + long(at + n));
        at += n;
    }
    // Logged before the handle check, so well-formed requests on a closed handle are recorded too.
    s.requests.push_back(r);
    if (std::find(s.openHandles.begin(), s.openHandles.end(), handle) == s.openHandles.end())
        return status(9);
    const SimDeviceAccessState::Fault* fault = nullptr;
    // No break, so the last matching fault wins. A silent or status fault returns before answer
    // runs, leaving the simulated values unchanged.
    for (const auto& f : s.faults)
        if (f.code == -1 || uint32_t(f.code) == r.code)
            fault = &f;
    if (fault && fault->silent)
        return {};
    if (fault && fault->status)
        return status(fault->status);
    Bytes out;
    if (!answer(s, r, out))
        return status(22);
    // The output block and the read buffers, laid out as the request asked.
    Bytes payload(size_t(r.outLength + fromDevice), 0);
    // The answer is cut or zero-filled to the requested size: a 4-byte value with room for 8 is
    // followed by four zeros.
    std::copy_n(out.begin(), std::min(out.size(), payload.size()), payload.begin());
    if (fault && fault->shortReply && !payload.empty())
        payload.pop_back();
    if (fault && fault->longReply)
        payload.resize(payload.size() + 64, 0xEE);
    Bytes reply = status(0);
    reply.insert(reply.end(), payload.begin(), payload.end());
    return reply;
}

} // namespace sim
