/*
 * Chooses the back-end that MIDI objects are made from, and derives identities, client names and
 * loop probes from plain strings and bytes. backend() prefers an installed override and otherwise
 * builds a shared RtMidi back-end on demand, rebuilding it when the chosen API has changed. The
 * override and the API choice are atomics, while the shared back-end is guarded by a mutex. The
 * remaining functions keep no state and report a name that doesn't fit by -1, an empty string or
 * false.
 */
#include "VynMidiPorts.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vynmidi {

namespace {

// Not owned: an installed back-end must outlive its use here.
std::atomic<Backend*> g_override{nullptr};
std::mutex g_mutex; // the RtMidi back-end below
std::unique_ptr<Backend> g_rtmidi;
Api g_rtmidiApi = Api::PlatformDefault;
std::atomic<int> g_api{-1}; // -1: not chosen yet

Api apiFromEnvironment()
{
    const char* e = std::getenv("IXOR_MIDI_API");
    if (e && std::strcmp(e, "jack") == 0)
        return Api::Jack;
    if (e && std::strcmp(e, "alsa") == 0)
        return Api::Alsa;
    return Api::PlatformDefault;
}

} // namespace

void setApi(Api a) { g_api = int(a); }

Api api()
{
    // Until setApi() stores a choice, each call reads the environment again.
    const int a = g_api.load();
    return a < 0 ? apiFromEnvironment() : Api(a);
}

void setBackend(Backend* b) { g_override = b; }

Backend& backend()
{
    if (Backend* b = g_override.load())
        return *b;
    std::lock_guard<std::mutex> lock(g_mutex);
    const Api a = api();
    if (!g_rtmidi || g_rtmidiApi != a) {
        // If making it throws, the old back-end and its API stay recorded, so the next call tries
        // again. On success the old one is destroyed, ending references handed out earlier.
        g_rtmidi = makeRtMidiBackend(a);
        g_rtmidiApi = a;
    }
    return *g_rtmidi;
}

int64_t alsaPortId(const std::string& name)
{
    // "... 20:0": digits, a colon, digits at the end, after a blank.
    size_t end = name.size();
    size_t p = end;
    while (p > 0 && std::isdigit(static_cast<unsigned char>(name[p - 1])))
        --p;
    if (p == end || p == 0 || name[p - 1] != ':')
        return -1;
    const size_t colon = p - 1;
    size_t c = colon;
    while (c > 0 && std::isdigit(static_cast<unsigned char>(name[c - 1])))
        --c;
    // At most three digits a side keeps strtol far from overflow; the range check below then
    // refuses 256 to 999.
    if (c == colon || c == 0 || name[c - 1] != ' ' || colon - c > 3 || end - p > 3)
        return -1;
    const long client = std::strtol(name.substr(c, colon - c).c_str(), nullptr, 10);
    const long port = std::strtol(name.substr(p).c_str(), nullptr, 10);
    if (client > 255 || port > 255)
        return -1;
    // "Surf 20:1" gives 20 * 256 + 1 = 5121.
    return int64_t(client) << 8 | port;
}

int64_t jackPortId(const std::string& name)
{
    if (name.empty())
        return -1;
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Clearing the top bit keeps the result non-negative, so no name hashes to the -1 of "none".
    return int64_t(h & 0x7FFFFFFFFFFFFFFFull);
}

std::string clientOf(const std::string& portName)
{
    std::string client = portName.substr(0, portName.find(':'));
    const size_t n = client.size();
    // "Synth-01:out" gives "Synth"; a bare "-01" is kept, as cutting it would leave nothing.
    if (n > 3 && client[n - 3] == '-' && std::isdigit(static_cast<unsigned char>(client[n - 2])) &&
        std::isdigit(static_cast<unsigned char>(client[n - 1])))
        client.resize(n - 3);
    return client;
}

std::string bridgedClientOf(const std::string& portName)
{
    const size_t colon = portName.find(':');
    if (colon == std::string::npos)
        return std::string();
    for (const char* direction : {" (capture): ", " (playback): "}) {
        const size_t at = portName.find(direction, colon + 1);
        // A match right after the colon would mean an empty client name, so it is passed over.
        if (at != std::string::npos && at > colon + 1)
            return portName.substr(colon + 1, at - colon - 1);
    }
    return std::string();
}

namespace {

// `word` must be lower case and `at` no greater than s.size(), or the unsigned subtraction wraps.
bool startsWithNoCase(const std::string& s, size_t at, const char* word)
{
    const size_t len = std::strlen(word);
    if (s.size() - at < len)
        return false;
    for (size_t i = 0; i < len; ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i])
            return false;
    return true;
}

// "Midi Through" at `at`, as a whole word, in any case, its words apart by a blank, '-', '_' or
// nothing ("Midi-Through" of a card name, "midi_through"), "Thru" or the German "Durchgang" for
// "Through".
bool throughAt(const std::string& s, size_t at)
{
    if (at >= s.size() || !startsWithNoCase(s, at, "midi"))
        return false;
    size_t p = at + 4;
    if (p < s.size() && (s[p] == ' ' || s[p] == '-' || s[p] == '_'))
        ++p;
    for (const char* word : {"through", "thru", "durchgang"}) {
        if (!startsWithNoCase(s, p, word))
            continue;
        const size_t end = p + std::strlen(word);
        // strchr also finds the terminating zero, hence the separate test for '\0'. "Midi
        // Throughput" fails here on its 'p'.
        if (end == s.size() || (s[end] != '\0' && std::strchr(" -_/:[(.", s[end])))
            return true;
    }
    return false;
}

} // namespace

bool namesThroughClient(const std::string& portName)
{
    // ALSA: "Midi Through:Midi Through Port-0 14:0"; a bridge: "a2j:Midi Through [14] (capture): ...";
    // an alias: "alsa_midi:Midi Through Port-0 (out)" or ".../Midi-Through/...".
    if (throughAt(portName, 0))
        return true;
    const size_t colon = portName.find(':');
    if (colon == std::string::npos)
        return false;
    // After the first colon, each part between slashes is tried. Stepping past the slash makes the
    // next find() advance.
    for (size_t at = colon + 1; at != std::string::npos; at = portName.find('/', at)) {
        if (portName[at] == '/')
            ++at;
        if (throughAt(portName, at))
            return true;
    }
    return false;
}

namespace {

constexpr uint8_t kProbeHead[] = {0xF0, 0x7D, 0x49, 0x58};
constexpr size_t kProbeSize = sizeof kProbeHead + 6;

} // namespace

std::vector<uint8_t> loopProbe(uint32_t token, uint32_t number)
{
    std::vector<uint8_t> m(std::begin(kProbeHead), std::end(kProbeHead));
    // Seven bits a byte, lowest first, since system exclusive data must stay below 0x80: token 300
    // becomes 0x2C, 0x02, 0, 0. The token's top four bits are lost, so compare only 28.
    for (int i = 0; i < 4; ++i)
        m.push_back(uint8_t((token >> (7 * i)) & 0x7F));
    m.push_back(uint8_t(number & 0x7F));
    m.push_back(0xF7);
    return m;
}

bool isLoopProbe(const std::vector<uint8_t>& m)
{
    // The size is tested first, so equal() and back() never read beyond a short message.
    return m.size() == kProbeSize && std::equal(std::begin(kProbeHead), std::end(kProbeHead), m.begin()) &&
           m.back() == 0xF7;
}

uint32_t loopProbeToken(const std::vector<uint8_t>& probe)
{
    uint32_t token = 0;
    // Reads fixed positions unchecked; call isLoopProbe() first, as for loopProbeNumber().
    for (size_t i = 0; i < 4; ++i)
        token |= uint32_t(probe[sizeof kProbeHead + i] & 0x7F) << (7 * i);
    return token;
}

uint8_t loopProbeNumber(const std::vector<uint8_t>& probe) { return probe[sizeof kProbeHead + 4] & 0x7F; }

} // namespace vynmidi
