/*
 * Answers the simulated switcher's RPC requests out of one shared state record. ServeSwitcherRpc
 * looks for a matching fault first, then passes the request to the handler of its service, which
 * picks the action by request code. Setters write the state record and later getters read it back,
 * so the order of requests matters to the caller. Successful replies are sized by answer() to what
 * the request asked for, and refusals carry status 22 with an empty payload. Nothing here takes a
 * lock, so calls that share a state record must not overlap.
 */
#include "SwitcherRpcServices.h"

#include <algorithm>

namespace sim {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads four bytes, lowest first: 01 02 00 00 gives 513. Input that ends too early gives 0, which
// is also a valid index, so handlers test the input size as well before they use the value.
uint32_t u32(const Bytes& in, size_t at = 0)
{
    if (in.size() < at + 4)
        return 0;
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The output block and the "out" descriptors, each filled to its asked size.
RpcAnswer answer(const RpcRequestRecord& r, Bytes out, const std::vector<std::string>& texts = {})
{
    // The reply takes its shape from the request and not from the data. A four-byte word asked for
    // with an output length of 8 is followed by four zero bytes; with a length of 2 it keeps its
    // low two bytes.
    RpcAnswer a;
    out.resize(r.outputLength, 0);
    a.payload = out;
    for (size_t i = 0; i < r.receiveDescriptorLengths.size(); ++i) {
        Bytes d(r.receiveDescriptorLengths[i], 0);
        // A text longer than its descriptor is cut, and one that fills it exactly leaves no zero
        // byte at the end. Descriptors beyond the given texts are still sent, as zeros, because
        // the payload has to cover every length asked for.
        if (i < texts.size())
            std::copy_n(texts[i].begin(), std::min(texts[i].size(), d.size()), d.begin());
        a.payload.insert(a.payload.end(), d.begin(), d.end());
    }
    return a;
}

RpcAnswer fail(uint32_t status)
{
    RpcAnswer a;
    a.status = status;
    return a;
}

constexpr uint32_t kBadRequest = 22;

RpcAnswer systemProperties(SwitcherRpcState& s, const RpcRequestRecord& r)
{
    // The number of sent descriptors is part of the match: a read carries the name, a write the
    // name and the value. Any other count is refused before the map is touched.
    if (r.code == 0 && r.sentDescriptors.size() == 1) {
        const auto p = s.properties.find(text(r.sentDescriptors[0]));
        // An unknown name is still a successful request: status 0, a first byte of 0 and zeroed
        // descriptors. The caller tells it from an empty value by that byte.
        if (p == s.properties.end())
            return answer(r, Bytes{0});
        return answer(r, Bytes{1}, {p->second});
    }
    if (r.code == 1 && r.sentDescriptors.size() == 2) {
        s.properties[text(r.sentDescriptors[0])] = text(r.sentDescriptors[1]);
        // The device name is copied to friendlyName, so USBDeviceAccess request 9 reports the new
        // name too.
        if (text(r.sentDescriptors[0]) == "DeviceName")
            s.friendlyName = text(r.sentDescriptors[1]);
        return answer(r, Bytes{1});
    }
    return fail(kBadRequest);
}

RpcAnswer deviceAccess(SwitcherRpcState& s, const RpcRequestRecord& r)
{
    Bytes out;
    // Appends to the shared out block, so it may run only once per request.
    auto word = [&](uint32_t v) {
        put32(out, v);
        return answer(r, out);
    };
    auto flag = [&](bool v) { return answer(r, Bytes{uint8_t(v ? 1 : 0)}); };
    auto done = [&] { return answer(r, Bytes()); };
    // Sets a 32-bit field from exactly four bytes; any other size is refused and the field keeps
    // its value.
    auto inWord = [&](uint32_t& field) {
        if (r.input.size() != 4)
            return fail(kBadRequest);
        field = u32(r.input);
        return done();
    };
    switch (r.code) {
    case 0: return flag(s.deviceReady);
    case 1: return word(s.fpgaVersion);
    case 2: return answer(r, out, {s.softwareVersion});
    case 3: return word(s.softwareChecksum);
    case 4: return word(uint32_t(s.languages.size()));
    case 5: {
        const uint32_t i = u32(r.input);
        // The size test stops a short input from passing as language 0. Indices listed in
        // badLanguageCodes fail although the language counts in request 4.
        if (r.input.size() != 4 || i >= s.languages.size()
            || std::count(s.badLanguageCodes.begin(), s.badLanguageCodes.end(), int(i)))
            return fail(kBadRequest);
        return answer(r, out, {s.languages[i]});
    }
    case 6: return word(s.currentLanguage);
    case 7: {
        const uint32_t i = u32(r.input);
        if (r.input.size() != 4 || i >= s.languages.size())
            return fail(kBadRequest);
        s.currentLanguage = i;
        return done();
    }
    case 8:
        if (r.sentDescriptors.size() != 1)
            return fail(kBadRequest);
        // At most 63 bytes are kept, so a 64-byte descriptor in request 9 still ends in a zero
        // byte.
        s.friendlyName = text(r.sentDescriptors[0]).substr(0, 63);
        return done();
    case 9: return answer(r, out, {s.friendlyName});
    case 10: return inWord(s.ipAddress);
    case 11: return word(s.ipAddress);
    case 12: return inWord(s.netmask);
    case 13: return word(s.netmask);
    case 14: return inWord(s.gateway);
    case 15: return word(s.gateway);
    case 16:
        s.inNetworkUpdate = true;
        return done();
    case 17:
        // Only an end that follows a start is counted. A second end in a row succeeds but leaves
        // the count alone.
        if (s.inNetworkUpdate)
            ++s.networkUpdates;
        s.inNetworkUpdate = false;
        return done();
    // The reply depends on the first input byte: none or 0 gives 40, 2 gives 42.
    case 18: return answer(r, Bytes{uint8_t(40 + (r.input.empty() ? 0 : r.input[0]))});
    case 19: return answer(r, Bytes{0});
    case 20: return word(3000);
    case 21: return word(128);
    case 24:
        if (r.input.size() != 1)
            return fail(kBadRequest);
        s.useDhcp = r.input[0] != 0;
        return done();
    case 25: return flag(s.useDhcp);
    // With DHCP on, a fixed address stands in for the leased one; currentIp is left as it is and
    // shows again once DHCP is off.
    case 26: return word(s.useDhcp ? 0xC0A80A99 : s.currentIp);
    case 27: return word(s.currentNetmask);
    case 28: return word(s.currentGateway);
    case 29: return word(s.primaryDns);
    case 30: return inWord(s.primaryDns);
    case 31: return word(s.secondaryDns);
    case 32: return inWord(s.secondaryDns);
    case 33: return word(uint32_t(s.interfacePriorities.size()));
    case 34: {
        const uint32_t i = u32(r.input);
        if (r.input.size() != 4 || i >= s.interfacePriorities.size())
            return fail(kBadRequest);
        return word(s.interfacePriorities[i]);
    }
    case 35: {
        const uint32_t i = u32(r.input);
        // Eight bytes: the index, then the new priority at offset 4. The list never grows, so an
        // index at or past its size is refused.
        if (r.input.size() != 8 || i >= s.interfacePriorities.size())
            return fail(kBadRequest);
        s.interfacePriorities[i] = u32(r.input, 4);
        return done();
    }
    case 40: return flag(s.streaming);
    case 41: return flag(s.recording);
    default: return fail(kBadRequest);
    }
}

RpcAnswer panelSettings(SwitcherRpcState& s, const RpcRequestRecord& r)
{
    Bytes out;
    // Takes exactly one byte, and any non-zero value counts as true.
    auto flagIn = [&](bool& field) {
        if (r.input.size() != 1)
            return fail(kBadRequest);
        field = r.input[0] != 0;
        return answer(r, Bytes());
    };
    switch (r.code) {
    case 0:
        put32(out, s.switchingMode);
        return answer(r, out);
    case 1: return answer(r, Bytes{uint8_t(s.dropDve)});
    case 2: return answer(r, Bytes{uint8_t(s.dropChroma)});
    case 3:
        // Modes 0 to 2 are accepted; a refused request leaves the old mode in place.
        if (r.input.size() != 4 || u32(r.input) > 2)
            return fail(kBadRequest);
        s.switchingMode = u32(r.input);
        return answer(r, Bytes());
    case 4: return flagIn(s.dropDve);
    case 5: return flagIn(s.dropChroma);
    case 6:
        ++s.flushes;
        return answer(r, Bytes());
    case 7:
        if (r.input.size() != 4 || u32(r.input) > 100)
            return fail(kBadRequest);
        s.backlight = u32(r.input);
        return answer(r, Bytes());
    case 8:
        put32(out, s.backlight);
        return answer(r, out);
    default: return fail(kBadRequest);
    }
}

} // namespace

bool IsSwitcherRpcService(const std::string& name)
{
    return name == "SystemProperties" || name == "USBDeviceAccess" || name == "PanelSettings";
}

RpcAnswer ServeSwitcherRpc(SwitcherRpcState& state, const RpcRequestRecord& request)
{
    for (const auto& f : state.faults) {
        // The first fault that matches decides, and later ones are not looked at, so a specific
        // fault has to stand before a general one.
        if ((f.service.empty() || f.service == request.service) && (f.code < 0 || uint32_t(f.code) == request.code)) {
            // A status fault answers before the service runs, so the state stays unchanged. The
            // length faults below let the service run first, so a setter takes effect even though
            // its reply has the wrong size.
            if (f.status)
                return fail(f.status);
            RpcAnswer a = request.service == "SystemProperties" ? systemProperties(state, request)
                : request.service == "USBDeviceAccess"          ? deviceAccess(state, request)
                                                                : panelSettings(state, request);
            // With both length faults set, one byte goes and four come: a four-byte reply ends up
            // seven bytes long.
            if (f.shortReply && !a.payload.empty())
                a.payload.pop_back();
            if (f.longReply)
                a.payload.insert(a.payload.end(), 4, 0xEE);
            return a;
        }
    }
    if (request.service == "SystemProperties")
        return systemProperties(state, request);
    if (request.service == "USBDeviceAccess")
        return deviceAccess(state, request);
    if (request.service == "PanelSettings")
        return panelSettings(state, request);
    return fail(kBadRequest);
}

} // namespace sim
