/*
 * Builds and keeps a catalogue of streaming services, each with servers, profiles and a key, from
 * XML lists held in files or strings. A list's raw bytes pass TextBounds first, then tinyxml2
 * parses them, withinBounds counts the elements, and setServices builds one Service per entry.
 * Entries go to a permanent list, where a known name is merged, or to a dynamic list, where it
 * gets a new name. Each list has a name index that must change together with it. A list that
 * breaks a bound leaves the services as they were, with the reason in m_lastImportError.
 */
#include "StreamingSettings.h"

#include "FerryLinkModel.h"
#include "PlatformPaths.h"
#include "VideoModes.h"

#include <QStandardPaths>
#include <QString>

#include <tinyxml2.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace Streaming {

namespace {

const char* const kVynDirectory = "Corvane Design";
const char* const kSwitchersDirectory = "Vovuvazar";
const char* const kStreamingDirectory = "Streaming";
// Size of a list's text, 1048576 bytes, from which importScanned hands freed memory back to the
// system.
const size_t kTrimAfterBytes = 1024 * 1024;

using tinyxml2::XMLElement;

// Text of an element; false when it has none (empty, or its first content is an element).
bool textOf(const XMLElement* e, std::string& out)
{
    const char* t = e->GetText();
    if (!t)
        return false;
    out = t;
    return true;
}

// Compares plain characters, so the locale has no say and bytes above 0x7F, negative where char is
// signed, need no cast as the cctype calls would.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal digits only (surrounding blanks allowed), within 32 bits; anything else is unreadable.
bool parseUnsigned(const char* text, uint32_t& out)
{
    if (!text)
        return false;
    std::string s(text);
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    if (b == e)
        return false;
    uint64_t v = 0;
    for (size_t i = b; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // v is at most 0xFFFFFFFF before each step, so the product fits in 64 bits; "4294967295"
        // is taken and "4294967296" fails at its last digit.
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > 0xFFFFFFFFull)
            return false;
    }
    out = uint32_t(v);
    return true;
}

// A missing element and an unreadable number both give the fallback; a written "0" is a number and
// is returned as 0.
uint32_t childNumber(const XMLElement* parent, const char* tag, uint32_t fallback)
{
    const XMLElement* e = parent->FirstChildElement(tag);
    uint32_t v = 0;
    if (e && parseUnsigned(e->GetText(), v))
        return v;
    return fallback;
}

// The decimal number a text starts with, 0 when none (saturating).
uint32_t leadingNumber(const std::string& s)
{
    // Reading ends at the first other character: "1080p" gives 1080, "59.94" gives 59 and "p60"
    // gives 0. The clamp holds the sum at 0xFFFFFFFF, so a long run of digits cannot wrap around
    // to a small number.
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = std::min<uint64_t>(v * 10 + uint64_t(c - '0'), 0xFFFFFFFFull);
    }
    return uint32_t(v);
}

// Walks a list's raw text, in pieces as it is read, for the first thing a list may not hold: a
// text longer than Settings::kMaxTextBytes (character data, CDATA too, an attribute value, the
// rest of a tag, a comment or a declaration), elements nested deeper than Settings::kMaxDepth, or
// a byte that is not valid UTF-8 (outside ASCII, in a list that declares another encoding).
// Keeps the names of the outer elements to say which string it is; holds a few kilobytes
// whatever the text.
class TextBounds {
public:
    // False, with the reason, at the first thing past a bound.
    bool feed(const char* data, size_t size)
    {
        // The state carries over between calls, so a tag or a UTF-8 sequence may be split across
        // two pieces. Bytes after the first fault are not looked at.
        for (size_t i = 0; i < size; ++i)
            if (!step(data[i]))
                return false;
        return true;
    }
    // After the last piece: false when the text ends inside a character.
    bool finish() { return m_need == 0 || encodingFault(); }
    const std::string& reason() const { return m_reason; }

private:
    // Where the next byte falls. Open is just after "<", Bang just after "<!", and Value lies
    // between an attribute's quotes, where a ">" does not end the tag.
    enum class State { Text, Open, Bang, Comment, CData, Declaration, TagName, InTag, Value, Close };
    static constexpr size_t kMax = Settings::kMaxTextBytes;
    static constexpr size_t kNamedDepth = 8; // names of deeper elements are not kept

    bool step(char c)
    {
        if (!character(uint8_t(c)))
            return encodingFault();
        if (c == '\n')
            ++m_line;
        switch (m_state) {
        case State::Text:
            if (c == '<')
                return to(State::Open);
            return grow();
        case State::Open:
            if (c == '/')
                return to(State::Close);
            if (c == '!') {
                m_bang.clear();
                return to(State::Bang);
            }
            if (c == '?') {
                // The XML declaration comes before any element; it may name the encoding.
                m_declaring = !m_declared && !m_tagRead;
                m_declared = true;
                m_bang.clear();
                return to(State::Declaration);
            }
            m_tagRead = true;
            m_name.assign(1, c);
            m_attribute.clear();
            m_selfClosing = false;
            to(State::TagName);
            return grow();
        case State::Bang:
            // "<!--", "<![CDATA[" or a declaration, told by what follows the "!".
            m_bang += c;
            if (m_bang == "--")
                return to(State::Comment);
            if (m_bang == "[CDATA[")
                return to(State::CData);
            // The bytes so far may still grow into "--" or "[CDATA[": after "<!-" or "<![CD" the
            // choice stays open, while "<!D" fits neither and falls through to a declaration.
            if (std::string("--").compare(0, m_bang.size(), m_bang) == 0 ||
                std::string("[CDATA[").compare(0, m_bang.size(), m_bang) == 0)
                return true;
            if (c == '>')
                return to(State::Text);
            m_declaring = false;
            m_state = State::Declaration;
            return grow();
        case State::Comment:
            // Shifts the byte into a three-byte window. to() emptied the window on entry, so the
            // dashes of "<!--" are not in it and "<!-->" does not end the comment at once.
            m_tail = (m_tail << 8 | uint8_t(c)) & 0xFFFFFF;
            if (m_tail == ('-' << 16 | '-' << 8 | '>'))
                return to(State::Text);
            return grow(2); // the "--" that ends it
        case State::CData:
            m_tail = (m_tail << 8 | uint8_t(c)) & 0xFFFFFF;
            if (m_tail == (']' << 16 | ']' << 8 | '>'))
                return to(State::Text);
            return grow(2); // the "]]" that ends it
        case State::Declaration:
            if (c == '>') {
                if (m_declaring)
                    declare();
                return to(State::Text);
            }
            if (m_declaring)
                m_bang += c;
            return grow();
        case State::TagName:
            if (c == '>') {
                if (!open())
                    return false;
                return to(State::Text);
            }
            if (isBlank(c) || c == '/') {
                // The state is set without to(), so m_run goes on and the name and the rest of the
                // tag share one bound. A "/" right after the name, as in "<a/>", means the element
                // never opens and the depth stays.
                m_selfClosing = c == '/';
                m_state = State::InTag;
            } else {
                m_name += c;
            }
            return grow();
        case State::InTag:
            if (c == '>') {
                if (!m_selfClosing && !open())
                    return false;
                return to(State::Text);
            }
            // Only a "/" directly before the ">" counts, because each further byte read in this
            // state sets the flag anew.
            m_selfClosing = c == '/';
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_value = 0;
                m_state = State::Value;
            } else if (!isBlank(c) && c != '=' && c != '/') {
                // The first byte of a new name clears the old one; without this, an attribute b
                // after an attribute a would be called "ab" in a refusal.
                if (m_attributeRead)
                    m_attribute.clear();
                m_attributeRead = false;
                m_attribute += c;
            }
            return grow();
        case State::Value:
            if (c == m_quote) {
                m_attributeRead = true;
                m_state = State::InTag;
                return true;
            }
            // Counted apart from m_run, so a long value does not use up the bound of the tag
            // around it.
            if (++m_value > kMax)
                return tooLong();
            return true;
        case State::Close:
            if (c == '>') {
                // A stray end tag at depth 0 must not wrap the unsigned depth; refusing such a
                // list is left to the parser.
                if (m_depth > 0)
                    --m_depth;
                if (m_open.size() > m_depth)
                    m_open.resize(m_depth);
                return to(State::Text);
            }
            return grow();
        }
        return true;
    }

    bool to(State state)
    {
        m_state = state;
        m_run = 0;
        m_tail = 0;
        return true;
    }

    bool grow(size_t ending = 0)
    {
        // The extra allowance covers closing bytes that were counted as content: a comment of
        // exactly kMax bytes reaches kMax + 2 with its "--" and still passes.
        if (++m_run > kMax + ending)
            return tooLong();
        return true;
    }

    // One byte of the text: false when it cannot go on a valid UTF-8 sequence (or is outside
    // ASCII where only ASCII is read).
    bool character(uint8_t b)
    {
        if (m_need > 0) {
            // 0xE2 0x82 0xAC passes: the lead byte asks for two more, each from 0x80 to 0xBF.
            // After 0xED the next byte may be at most 0x9F, so 0xED 0xA0 stops here.
            if (b < m_low || b > m_high)
                return false;
            m_low = 0x80;
            m_high = 0xBF;
            --m_need;
            return true;
        }
        if (b < 0x80)
            return true;
        if (!m_encoding.empty())
            return false;
        // The lead byte gives the length and the range of the next byte, which excludes overlong
        // forms, surrogates and code points past U+10FFFF.
        m_low = 0x80;
        m_high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            m_need = 1;
        else if (b == 0xE0)
            m_need = 2, m_low = 0xA0;
        else if (b == 0xED)
            m_need = 2, m_high = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF)
            m_need = 2;
        else if (b == 0xF0)
            m_need = 3, m_low = 0x90;
        else if (b >= 0xF1 && b <= 0xF3)
            m_need = 3;
        else if (b == 0xF4)
            m_need = 3, m_high = 0x8F;
        else
            return false;
        return true;
    }

    // The XML declaration ended: an encoding other than UTF-8 leaves ASCII alone readable.
    void declare()
    {
        const size_t at = m_bang.find("encoding");
        if (m_bang.compare(0, 3, "xml") != 0 || at == std::string::npos)
            return;
        // 8 is the length of "encoding"; blanks and the "=" are stepped over to reach the opening
        // quote. Without a quoted name the method returns with m_encoding unset, and the list is
        // read as UTF-8.
        size_t i = at + 8;
        while (i < m_bang.size() && (isBlank(m_bang[i]) || m_bang[i] == '='))
            ++i;
        if (i >= m_bang.size() || (m_bang[i] != '"' && m_bang[i] != '\''))
            return;
        const size_t end = m_bang.find(m_bang[i], i + 1);
        if (end == std::string::npos)
            return;
        std::string name = m_bang.substr(i + 1, end - i - 1);
        // The folded copy is for the comparison, so "utf-8" is accepted; the name as written is
        // kept for the message.
        std::string folded = name;
        for (char& ch : folded)
            ch = char(std::toupper(uint8_t(ch)));
        if (folded != "UTF-8" && folded != "UTF8")
            m_encoding = std::move(name);
    }

    // A start tag ended: its element is open.
    bool open()
    {
        // Tested before the count goes up, so kMaxDepth open elements are allowed and one more is
        // refused.
        if (m_depth >= Settings::kMaxDepth)
            return refuse("elements nested deeper than " + std::to_string(Settings::kMaxDepth) + " levels");
        // At depth 1 only the root is open, so this counts service entries directly below it;
        // refuse uses the count to say which service is at fault.
        if (m_depth == 1 && m_name == Settings::Service::kEntryTag)
            ++m_services;
        // m_open grows only while it holds all open names. Past kNamedDepth it stays at 8 names
        // while m_depth goes on, and element() tells from the difference that the innermost name
        // is unknown.
        if (m_open.size() == m_depth && m_depth < kNamedDepth)
            m_open.push_back(m_name);
        ++m_depth;
        m_attributeRead = false;
        return true;
    }

    // The name of the open element `outward` levels out from the innermost; empty when not kept.
    std::string element(size_t outward) const
    {
        if (m_open.size() != m_depth || m_open.size() <= outward)
            return {};
        return m_open[m_open.size() - 1 - outward];
    }

    // What is being read, in the operator's words.
    std::string current() const
    {
        switch (m_state) {
        case State::Text:
        case State::CData:
            return textName();
        case State::Value:
            return attributeName();
        case State::Comment:
            return "a comment";
        case State::Bang:
        case State::Declaration:
            return "a declaration";
        case State::Open:
        case State::TagName:
        case State::InTag:
        case State::Close:
            break;
        }
        return "a tag";
    }

    // What the innermost element's text is, in the operator's words.
    std::string textName() const
    {
        const std::string e = element(0), parent = element(1);
        if (parent == Settings::Service::kEntryTag && e == Settings::Service::kNameTag)
            return "a name";
        if (parent == Settings::Service::kEntryTag && e == Settings::Service::kKeyTag)
            return "a stream key";
        if (parent == Settings::Server::kEntryTag && e == Settings::Server::kNameTag)
            return "a server name";
        if (parent == Settings::Server::kEntryTag && e == Settings::Server::kUrlTag)
            return "a server address";
        if (parent == Settings::Server::kEntryTag && e == Settings::Server::kBackupUrlTag)
            return "a backup server address";
        if (parent == Settings::Profile::kEntryTag && e == Settings::Profile::kNameTag)
            return "a profile name";
        if (parent == Settings::Service::kCredentialsTag && e == Settings::Credentials::kUserNameTag)
            return "a user name";
        if (parent == Settings::Service::kCredentialsTag && e == Settings::Credentials::kPassTag)
            return "a password";
        if (e.empty())
            return "a text";
        return "a text in \"" + e + "\"";
    }

    // The attribute being read, in the operator's words.
    std::string attributeName() const
    {
        if (m_name == Settings::Service::kProfilesTag && m_attribute == Settings::Service::kDefaultProfileAttr)
            return "a default profile name";
        if (m_name == Settings::Profile::Config::kEntryTag && m_attribute == Settings::Profile::Config::kResAttr)
            return "a resolution";
        if (m_name == Settings::Profile::Config::kEntryTag && m_attribute == Settings::Profile::Config::kFpsAttr)
            return "a frame rate";
        return "a value of \"" + m_attribute + "\" in \"" + m_name + "\"";
    }

    bool tooLong() { return refuse(current() + " longer than " + std::to_string(kMax) + " bytes"); }

    bool encodingFault()
    {
        if (m_encoding.empty())
            return refuse(current() + " that is not valid UTF-8");
        return refuse(current() + " outside ASCII", "; the list declares the encoding \"" + m_encoding +
                                                        "\", and a list is read only as UTF-8.");
    }

    bool refuse(const std::string& finding, const std::string& after = ".")
    {
        const std::string tail = finding + " (line " + std::to_string(m_line) + ")" + after;
        // m_open[1] is the element directly below the root, so a service is named only for a fault
        // inside one, as in "Service 3 of the list has a password longer than" the bound.
        if (m_open.size() >= 2 && m_open[1] == Settings::Service::kEntryTag)
            m_reason = "Service " + std::to_string(m_services) + " of the list has " + tail;
        else
            m_reason = "The list has " + tail;
        return false;
    }

    State m_state = State::Text;
    size_t m_run = 0;   // bytes of the current text, tag, comment or declaration
    size_t m_value = 0; // bytes of the current attribute value
    size_t m_line = 1;
    uint32_t m_tail = 0; // the last three bytes of a comment or CDATA section
    char m_quote = 0;
    bool m_selfClosing = false;
    bool m_attributeRead = false; // the current attribute's value has ended
    std::string m_name;           // of the current tag (within the bound, as the tag is)
    std::string m_attribute;      // the current attribute's name
    std::string m_bang; // what follows "<!", or the XML declaration
    std::vector<std::string> m_open; // the open elements' names, outermost first, while all are kept
    size_t m_depth = 0;
    size_t m_services = 0;
    bool m_tagRead = false;   // an element's tag was read
    bool m_declared = false;  // a "<?" was read
    bool m_declaring = false; // within the XML declaration
    std::string m_encoding;   // the declared encoding when it is not UTF-8
    int m_need = 0;           // continuation bytes the current character still needs
    uint8_t m_low = 0x80, m_high = 0xBF; // the range of the next continuation byte
    std::string m_reason;
};

} // namespace

// ---- Server, Profile -------------------------------------------------------------------------

Settings::Server::Server(const Service& owner, std::string n, std::string u, std::string b)
    : name(std::move(n)), url(std::move(u)), backupUrl(std::move(b)), m_owner(&owner)
{
}

Settings::Profile::Profile(const Service& owner, std::string n, std::vector<Config> c, bool low)
    : name(std::move(n)), configs(std::move(c)), lowLatency(low), m_owner(&owner)
{
}

std::vector<Settings::Profile::Config> Settings::Profile::getConfigs(const XMLElement* profileElement)
{
    std::vector<Config> out;
    try {
        for (const XMLElement* c = profileElement->FirstChildElement(Config::kEntryTag); c;
             c = c->NextSiblingElement(Config::kEntryTag)) {
            Config config;
            if (const char* r = c->Attribute(Config::kResAttr))
                config.resolution = r;
            if (const char* f = c->Attribute(Config::kFpsAttr))
                config.fps = f;
            config.bitrate = childNumber(c, Config::kBitrateTag, 0);
            config.audioBitrate = childNumber(c, Config::kAudioBitrateTag, 128000);
            config.keyFrameInterval = childNumber(c, Config::kKeyFrameIntervalTag, 0);
            // A config needs a readable bitrate above 0 to be kept; the audio bitrate falls back
            // to 128000 and the key frame interval to 0.
            if (config.bitrate != 0)
                out.push_back(std::move(config));
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory gives no configs at all instead of a part of them, and setProfiles
        // then passes over the profile.
        out.clear();
    }
    return out;
}

// Picks the config for a video mode: the mode's height with the lowest rate that reaches the
// mode's, else the nearest below, else the smallest. Null comes back only when there are no
// configs. The pointer leads into this profile's vector and lasts only while that vector is
// unchanged.
const Settings::Profile::Config* Settings::Profile::findConfig(uint32_t videoMode) const
{
    if (configs.empty())
        return nullptr;
    if (configs.size() == 1)
        return &configs.front();
    struct Candidate {
        uint32_t height;
        uint32_t rate;
        const Config* config;
    };
    std::vector<Candidate> candidates;
    for (const Config& c : configs) {
        const uint32_t height = leadingNumber(c.resolution);
        if (height == 0)
            continue;
        uint32_t rate = leadingNumber(c.fps);
        // Rates of interlaced resolutions are halved before comparing: "1080i" with "50" counts as
        // 25.
        if (!c.resolution.empty() && c.resolution.back() == 'i')
            rate /= 2;
        candidates.push_back({height, rate, &c});
    }
    if (candidates.empty())
        return &configs.front();
    if (candidates.size() == 1)
        return candidates.front().config;
    const VideoModeRow* mode = VideoMode(videoMode);
    const uint32_t H = mode->height, R = mode->frameRate;
    // Ordered by height, then rate, so the first fit found below is the smallest; the stable sort
    // leaves equal entries in list order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.height != b.height ? a.height < b.height : a.rate < b.rate;
    });
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.height > H || (c.height == H && c.rate >= R)) {
            // A taller picture was reached without a fit at the mode's height, so one step back
            // gives the best lower one. With 720p30 and 1080p30, a 720-line mode at 60 stops at
            // 1080p30 and takes 720p30. At i 0 there is nothing lower, and the smallest is used.
            if (c.height > H && i > 0)
                return candidates[i - 1].config;
            return c.config;
        }
    }
    // No candidate reaches the mode, so the last and largest comes closest.
    return candidates.back().config;
}

// ---- Service ---------------------------------------------------------------------------------

Settings::Service::Service(const XMLElement* element, ImportDestination destination)
{
    // Throws for an entry it cannot take, which setServices catches to skip just this service.
    // create fills the members as it goes, and the exception keeps a half-filled object from being
    // handed out.
    if (!element || !create(element))
        throw std::runtime_error("Failed to create streaming service from XMLDocument\n");
    // create accepts empty lists, and setProfiles may drop every profile, so the need for at least
    // one of each is checked here.
    if (servers.empty() || profiles.empty())
        throw std::runtime_error("Validation failed for streaming service\n");
    importDestination = destination;
}

Settings::Service::Service(const Service& other)
    : name(other.name), key(other.key), servers(other.servers), profiles(other.profiles),
      credentials(other.credentials), defaultProfileName(other.defaultProfileName),
      importDestination(other.importDestination)
{
    // The servers and profiles here must name this object as their owner and not the source, which
    // may be gone before this copy.
    rebind();
}

Settings::Service& Settings::Service::operator=(const Service& other)
{
    if (this != &other) {
        name = other.name;
        key = other.key;
        servers = other.servers;
        profiles = other.profiles;
        credentials = other.credentials;
        defaultProfileName = other.defaultProfileName;
        importDestination = other.importDestination;
        rebind();
    }
    return *this;
}

// Points every server and profile at this service. It has to run after each operation that copies
// entries in, because m_owner is a plain pointer that does not follow a service to a new address.
void Settings::Service::rebind()
{
    for (Server& s : servers)
        s.m_owner = this;
    for (Profile& p : profiles)
        p.m_owner = this;
}

bool Settings::Service::create(const XMLElement* element)
{
    const XMLElement* nameElement = element->FirstChildElement(kNameTag);
    // Name, servers and profiles are required; key and credentials may be absent, but one that is
    // present and unreadable refuses the service.
    if (!nameElement || !setName(nameElement))
        return false;
    if (const XMLElement* k = element->FirstChildElement(kKeyTag))
        if (!setKey(k))
            return false;
    const XMLElement* s = element->FirstChildElement(kServersTag);
    if (!s || !setServers(s))
        return false;
    const XMLElement* p = element->FirstChildElement(kProfilesTag);
    if (!p || !setProfiles(p))
        return false;
    if (const XMLElement* c = element->FirstChildElement(kCredentialsTag))
        if (!setCredentials(c))
            return false;
    return true;
}

bool Settings::Service::setName(const XMLElement* element) { return textOf(element, name); }

bool Settings::Service::setKey(const XMLElement* element) { return textOf(element, key); }

bool Settings::Service::setServers(const XMLElement* element)
{
    for (const XMLElement* s = element->FirstChildElement(Server::kEntryTag); s;
         s = s->NextSiblingElement(Server::kEntryTag)) {
        std::string serverName, url, backup;
        if (const XMLElement* e = s->FirstChildElement(Server::kNameTag))
            if (!textOf(e, serverName))
                return false;
        if (const XMLElement* e = s->FirstChildElement(Server::kUrlTag)) {
            if (!textOf(e, url))
                return false;
            url = getSanitisedUrl(url);
        }
        if (const XMLElement* e = s->FirstChildElement(Server::kBackupUrlTag)) {
            if (!textOf(e, backup))
                return false;
            backup = getSanitisedUrl(backup);
        }
        // An incomplete server refuses the whole service, unlike a profile without a name or
        // configs, which setProfiles passes over. The URL is tested after cleaning, so one made of
        // a single "/" counts as empty.
        if (serverName.empty() || url.empty())
            return false;
        servers.emplace_back(*this, std::move(serverName), std::move(url), std::move(backup));
    }
    return true;
}

bool Settings::Service::setProfiles(const XMLElement* element)
{
    if (const char* d = element->Attribute(kDefaultProfileAttr))
        defaultProfileName = d;
    for (const XMLElement* p = element->FirstChildElement(Profile::kEntryTag); p;
         p = p->NextSiblingElement(Profile::kEntryTag)) {
        std::string profileName;
        if (const XMLElement* e = p->FirstChildElement(Profile::kNameTag))
            if (!textOf(e, profileName))
                return false;
        std::vector<Profile::Config> configs = Profile::getConfigs(p);
        if (profileName.empty() || configs.empty())
            continue;
        // The presence of the low-latency element is enough to set the flag; its text is not read.
        profiles.emplace_back(*this, std::move(profileName), std::move(configs),
                              p->FirstChildElement(Profile::kLowLatencyTag) != nullptr);
    }
    return true;
}

bool Settings::Service::setCredentials(const XMLElement* element)
{
    // Filled as a local first, so the member is set only when both a user name and a password were
    // read.
    Credentials c;
    if (const XMLElement* e = element->FirstChildElement(Credentials::kUserNameTag))
        if (!textOf(e, c.username))
            return false;
    if (const XMLElement* e = element->FirstChildElement(Credentials::kPassTag))
        if (!textOf(e, c.password))
            return false;
    if (c.username.empty() || c.password.empty())
        return false;
    credentials = std::move(c);
    return true;
}

namespace {

// The size of `into` after a merge of `from` by name.
template <typename T>
size_t mergedSize(const std::vector<T>& into, const std::vector<T>& from)
{
    std::unordered_set<std::string_view> names;
    for (const T& item : into)
        names.insert(item.name);
    size_t size = into.size();
    // With A and B in the target and B, C and C coming in, only the first C is new and the size is
    // 3, the same as mergeByName produces.
    for (const T& item : from)
        if (names.insert(item.name).second)
            ++size;
    return size;
}

// An entry of `from` overwrites the first of its name in `into`; one of a new name is appended.
template <typename T>
void mergeByName(std::vector<T>& into, const std::vector<T>& from)
{
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < into.size(); ++i)
        first.emplace(into[i].name, i);
    for (const T& item : from) {
        // The size before push_back is the position where a new item lands; a repeat of the name
        // later in the source then overwrites that item.
        const auto [at, fresh] = first.emplace(item.name, into.size());
        if (fresh)
            into.push_back(item);
        else
            into[at->second] = item;
    }
}

} // namespace

// Lets the other service win: entries of equal name are replaced, new ones appended, and key,
// credentials and default profile are taken over even when the other has none. The service's own
// name stays, so the name index in Settings remains right.
Settings::Service& Settings::Service::operator+=(const Service& other)
{
    if (this == &other)
        return *this;
    mergeByName(servers, other.servers);
    mergeByName(profiles, other.profiles);
    rebind();
    key = other.key;
    credentials = other.credentials;
    defaultProfileName = other.defaultProfileName;
    importDestination = other.importDestination;
    return *this;
}

// Null when no profile bears the default name, which a list can cause, since setProfiles does not
// check the attribute against the profiles.
const Settings::Profile* Settings::Service::defaultProfile() const
{
    try {
        return &findProfileByName(defaultProfileName);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

const Settings::Profile& Settings::Service::findProfileByName(const std::string& profileName) const
{
    for (const Profile& p : profiles)
        if (p.name == profileName)
            return p;
    throw std::out_of_range("Could not find profile with name: '" + profileName + "'\n");
}

const Settings::Server& Settings::Service::findServerByUrl(const std::string& url) const
{
    // Stored URLs were cleaned in setServers, so the wanted one must be cleaned the same way to
    // compare equal; blanks around it or one trailing "/" make no difference.
    const std::string wanted = getSanitisedUrl(url);
    for (const Server& s : servers)
        if (s.url == wanted)
            return s;
    throw std::out_of_range("Could not find server with URL: '" + url + "'\n");
}

// ---- Settings --------------------------------------------------------------------------------

Settings& Settings::getInstance()
{
    static Settings instance;
    return instance;
}

Settings::Settings(bool discover) : m_ferryLink(std::make_unique<FerryLinkModel>(*this))
{
    // Discovery starts in the body, when all members are built, because the model holds a
    // reference to this object and its results land in the catalogue.
    if (discover)
        m_ferryLink->startDiscovery();
}

Settings::~Settings()
{
    // The model first: no discovery result may reach a half-destroyed catalogue.
    m_ferryLink.reset();
}

void Settings::changed()
{
    if (m_changedCallback)
        m_changedCallback();
}

bool Settings::failImport(std::string reason)
{
    m_lastImportError = std::move(reason);
    return false;
}

// Reads no further than the size found at the start, feeding TextBounds on the way, then hands the
// text to importScanned. Each failure sets a reason and leaves the services alone.
bool Settings::importFromFile(const std::string& path, ImportDestination destination,
                              std::vector<std::string>* addedNames)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return failImport("The file cannot be opened.");
    std::string text;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    if (ok && size >= 0 && uint64_t(size) > kMaxFileSize) {
        std::fclose(f);
        return failImport("The file is larger than " + std::to_string(kMaxFileSize) + " bytes.");
    }
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    // Read a piece at a time and checked as it comes: a list past a bound costs what was read.
    TextBounds bounds;
    bool bounded = true;
    if (ok) {
        char piece[64 * 1024];
        size_t n;
        while (bounded && text.size() < size_t(size) && (n = std::fread(piece, 1, sizeof piece, f)) > 0) {
            // The file may have grown since ftell; the surplus is cut off so the text ends at the
            // measured size.
            n = std::min(n, size_t(size) - text.size());
            bounded = bounds.feed(piece, n);
            text.append(piece, n);
        }
        // Stopping early at a bound is no read error, while a file that came up short is. finish()
        // runs only on a text read to its end, since a character cut off by a failed read says
        // nothing about the list.
        ok = !bounded || text.size() == size_t(size);
        bounded = bounded && (!ok || bounds.finish());
    }
    std::fclose(f);
    if (!ok)
        return failImport("The file cannot be read.");
    if (!bounded)
        return failImport(bounds.reason());
    return importScanned(text, destination, addedNames);
}

bool Settings::importFromString(const std::string& text, ImportDestination destination,
                                std::vector<std::string>* addedNames)
{
    TextBounds bounds;
    if (!bounds.feed(text.data(), text.size()) || !bounds.finish())
        return failImport(bounds.reason());
    return importScanned(text, destination, addedNames);
}

bool Settings::importScanned(const std::string& text, ImportDestination destination,
                             std::vector<std::string>* addedNames)
{
    bool imported = false;
    {
        // Entities are decoded, and blanks inside a text are kept as written, so a name or key is
        // not collapsed. The surrounding block ends the document's life before the memory is
        // trimmed below.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        const tinyxml2::XMLError parsed = document.Parse(text.data(), text.size());
        if (parsed == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED)
            failImport("The list has elements nested deeper than " + std::to_string(kMaxDepth) + " levels (line " +
                       std::to_string(document.ErrorLineNum()) + ").");
        else if (parsed != tinyxml2::XML_SUCCESS)
            failImport("The file is no well-formed XML: it breaks at line " + std::to_string(document.ErrorLineNum()) +
                       ".");
        else
            imported = import(document, destination, addedNames);
    }
#if defined(__GLIBC__)
    // The document of a large list leaves tens of megabytes of small freed blocks, which the
    // allocator would keep: give them back.
    if (text.size() >= kTrimAfterBytes)
        malloc_trim(0);
#endif
    if (!imported)
        return false;
    // Called once per list, after all its services are in, and not for a refused list.
    changed();
    return true;
}

bool Settings::import(const tinyxml2::XMLDocument& document, ImportDestination destination,
                      std::vector<std::string>* addedNames)
{
    const XMLElement* root = document.FirstChildElement(kEntryTag);
    if (!root)
        return failImport(std::string("The file has no \"") + kEntryTag + "\" element.");
    return setServices(root, destination, addedNames);
}

// Counts the elements as they stand in the document, bad and repeated ones too, before any Service
// is built. Only the error text can change, so a refusal here needs no rollback.
bool Settings::withinBounds(const XMLElement* root)
{
    size_t services = 0;
    for (const XMLElement* e = root->FirstChildElement(Service::kEntryTag); e;
         e = e->NextSiblingElement(Service::kEntryTag)) {
        if (++services > kMaxServices)
            return failImport("The list holds more than " + std::to_string(kMaxServices) + " services.");
        const std::string service = std::to_string(services);
        size_t servers = 0;
        if (const XMLElement* list = e->FirstChildElement(Service::kServersTag))
            for (const XMLElement* s = list->FirstChildElement(Server::kEntryTag); s;
                 s = s->NextSiblingElement(Server::kEntryTag))
                if (++servers > kMaxServersPerService)
                    return failImport("Service " + service + " of the list holds more than " +
                                      std::to_string(kMaxServersPerService) + " servers.");
        size_t profiles = 0;
        if (const XMLElement* list = e->FirstChildElement(Service::kProfilesTag))
            for (const XMLElement* p = list->FirstChildElement(Profile::kEntryTag); p;
                 p = p->NextSiblingElement(Profile::kEntryTag)) {
                if (++profiles > kMaxProfilesPerService)
                    return failImport("Service " + service + " of the list holds more than " +
                                      std::to_string(kMaxProfilesPerService) + " profiles.");
                size_t configs = 0;
                for (const XMLElement* c = p->FirstChildElement(Profile::Config::kEntryTag); c;
                     c = c->NextSiblingElement(Profile::Config::kEntryTag))
                    if (++configs > kMaxConfigsPerProfile)
                        return failImport("Profile " + std::to_string(profiles) + " of service " + service +
                                          " of the list holds more than " + std::to_string(kMaxConfigsPerProfile) +
                                          " configs.");
            }
    }
    return true;
}

// Says which bound a merge would break, or gives an empty string when it fits. withinBounds checks
// one list alone, but merges add up: two services, each at the limit and with no names in common,
// would hold twice the limit.
std::string Settings::pastMergeBound(size_t target, const Service& service) const
{
    const Service& into = m_permanent[target];
    if (&into == &service)
        return {};
    if (mergedSize(into.servers, service.servers) > kMaxServersPerService)
        return "more than " + std::to_string(kMaxServersPerService) + " servers";
    if (mergedSize(into.profiles, service.profiles) > kMaxProfilesPerService)
        return "more than " + std::to_string(kMaxProfilesPerService) + " profiles";
    return {};
}

// Takes all usable services of a list or, when a merge would pass a bound, none. Single bad
// entries are skipped; a refusal stops the loop, and rollBack restores the state noted at the
// start. addedNames is filled only on success and only with services that are new, not merged.
bool Settings::setServices(const XMLElement* root, ImportDestination destination,
                           std::vector<std::string>* addedNames)
{
    m_lastImportError.clear();
    if (!root->FirstChildElement(Service::kEntryTag))
        return failImport(std::string("The list holds no \"") + Service::kEntryTag + "\" element.");
    if (!withinBounds(root))
        return false;
    const bool permanent = destination == kImportApplicationFile || destination == kImportUserFile;
    const size_t permanentSize = m_permanent.size(), dynamicSize = m_dynamic.size();
    // The earlier services this list merges into, as they were before it.
    std::vector<std::pair<size_t, Service>> merged;
    std::unordered_set<size_t> saved;
    std::vector<std::string> added;
    std::string refusal;
    bool result = false;
    size_t number = 0;
    for (const XMLElement* e = root->FirstChildElement(Service::kEntryTag); e;
         e = e->NextSiblingElement(Service::kEntryTag)) {
        ++number;
        try {
            Service service(e, destination);
            if (permanent) {
                const size_t target = permanentPosition(service.name);
                if (target != npos) {
                    // addPermanent makes the same test but answers only false; asking here first
                    // gives the reason and lets the whole list be refused.
                    const std::string past = pastMergeBound(target, service);
                    if (!past.empty()) {
                        refusal = "Service " + std::to_string(number) + " of the list merges into \"" + service.name +
                                  "\", which would then hold " + past + ".";
                        break;
                    }
                    // Only the first merge into an earlier service saves a copy, since a later one
                    // would save a changed state. With 5 services at the start, position 2 is
                    // saved once; position 5 came from this list, and rollBack simply erases it.
                    if (target < permanentSize && saved.insert(target).second)
                        merged.emplace_back(target, m_permanent[target]);
                }
            }
            std::string name;
            bool ok = false;
            if (permanent)
                ok = addPermanent(std::move(service), name);
            else if (destination == kImportFerryLinkDevice)
                ok = addDynamic(std::move(service), name);
            if (ok) {
                result = true;
                if (!name.empty())
                    added.push_back(std::move(name));
            }
        } catch (const std::exception&) {
            // a bad service is skipped; the rest still import
        }
    }
    if (!refusal.empty()) {
        rollBack(permanentSize, dynamicSize, merged);
        return failImport(std::move(refusal));
    }
    // One service taken is enough, so a list with one good entry and ten bad ones succeeds.
    if (!result)
        return failImport("No service of the list could be taken: each needs a name, a server with a name and a URL, "
                          "and a profile with a bitrate.");
    if (addedNames)
        addedNames->insert(addedNames->end(), added.begin(), added.end());
    return result;
}

size_t Settings::permanentPosition(const std::string& name) const
{
    const auto it = m_permanentIndex.find(name);
    return it == m_permanentIndex.end() ? npos : it->second;
}

// Adds a service to the end of its list and to the index as one step. The list passed has to be
// m_permanent or m_dynamic itself, since its address picks the index. Growth can move the
// services, so references from the find methods may not outlast it.
void Settings::append(std::vector<Service>& list, Service service)
{
    auto& index = &list == &m_permanent ? m_permanentIndex : m_dynamicIndex;
    const auto [entry, fresh] = index.emplace(service.name, list.size());
    if (!fresh)
        throw std::logic_error("a service of that name is listed\n");
    try {
        list.push_back(std::move(service));
    } catch (...) {
        // Without this the index would keep a position past the end of the list.
        index.erase(entry);
        throw;
    }
}

void Settings::rollBack(size_t permanentSize, size_t dynamicSize,
                        const std::vector<std::pair<size_t, Service>>& merged)
{
    // The positions are still valid, because the import appends and merges in place but never
    // reorders.
    for (const auto& [position, before] : merged)
        m_permanent[position] = before;
    // The index entries go before the services, whose names are needed to find them. Merging keeps
    // names, so the entries of earlier services remain right.
    for (size_t i = permanentSize; i < m_permanent.size(); ++i)
        m_permanentIndex.erase(m_permanent[i].name);
    m_permanent.erase(m_permanent.begin() + std::ptrdiff_t(permanentSize), m_permanent.end());
    for (size_t i = dynamicSize; i < m_dynamic.size(); ++i)
        m_dynamicIndex.erase(m_dynamic[i].name);
    m_dynamic.erase(m_dynamic.begin() + std::ptrdiff_t(dynamicSize), m_dynamic.end());
}

void Settings::indexDynamic()
{
    m_dynamicIndex.clear();
    for (size_t i = 0; i < m_dynamic.size(); ++i)
        m_dynamicIndex.emplace(m_dynamic[i].name, i);
}

// Merges into the permanent service of the same name, or appends a new one. outName is set only
// for an append, which is how setServices tells the two apart. Exceptions become false, so the
// caller skips the service.
bool Settings::addPermanent(Service service, std::string& outName)
{
    try {
        const size_t target = permanentPosition(service.name);
        if (target != npos) {
            if (!pastMergeBound(target, service).empty())
                return false;
            m_permanent[target] += service;
            return true;
        }
        // A permanent service gives way to a dynamic one of its name: with a dynamic "Studio"
        // listed, it becomes "Studio 1".
        if (dynamicServiceExists(service.name))
            service.updateName(getUniqueName(service.name));
        std::string name = service.name;
        append(m_permanent, std::move(service));
        outName = std::move(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Settings::addDynamic(Service service, std::string& outName)
{
    try {
        // Dynamic services never merge; a second "Studio" becomes "Studio 1", whichever list holds
        // the first.
        service.updateName(getUniqueName(service.name));
        std::string name = service.name;
        append(m_dynamic, std::move(service));
        outName = std::move(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Settings::dynamicServiceExists(const std::string& name) const { return m_dynamicIndex.count(name) != 0; }

std::string Settings::getUniqueName(const std::string& name) const
{
    // Both lists count, which keeps names unique across the catalogue and lets findServiceByName
    // mean one service.
    auto taken = [this](const std::string& n) { return m_dynamicIndex.count(n) != 0 || m_permanentIndex.count(n) != 0; };
    if (!taken(name))
        return name;
    // Tries "name 1" up to "name 999"; when all are taken, the exception makes addPermanent or
    // addDynamic answer false.
    for (int i = 1; i <= 999; ++i) {
        std::string candidate = name + " " + std::to_string(i);
        if (!taken(candidate))
            return candidate;
    }
    throw std::runtime_error("Cannot generate a unique name\n");
}

// Drops the permanent list with its index; dynamic services stay, and the change callback is not
// called.
void Settings::clearServices()
{
    m_permanent.clear();
    m_permanentIndex.clear();
}

bool Settings::removeDynamicServices(const std::vector<std::string>& names)
{
    const std::unordered_set<std::string> gone(names.begin(), names.end());
    const size_t before = m_dynamic.size();
    m_dynamic.erase(std::remove_if(m_dynamic.begin(), m_dynamic.end(),
                                   [&](const Service& s) { return gone.count(s.name) != 0; }),
                    m_dynamic.end());
    if (m_dynamic.size() == before)
        return false;
    // Removal shifts the services behind it, so the stored positions are made anew before the
    // callback can look anything up.
    indexDynamic();
    changed();
    return true;
}

const Settings::Service& Settings::findServiceByName(const std::string& name) const
{
    // The reference returned leads into the list's storage and holds only until that list next
    // changes.
    const auto dynamic = m_dynamicIndex.find(name);
    if (dynamic != m_dynamicIndex.end())
        return m_dynamic[dynamic->second];
    const auto permanent = m_permanentIndex.find(name);
    if (permanent != m_permanentIndex.end())
        return m_permanent[permanent->second];
    throw std::out_of_range("Could not find service with name: '" + name + "'\n");
}

const Settings::Server& Settings::findServerByUrl(const std::string& url) const
{
    // Permanent services are searched first, so they win when both lists have the URL. The
    // exception from a service without it only means that the next one is tried.
    for (const std::vector<Service>* list : {&m_permanent, &m_dynamic})
        for (const Service& s : *list) {
            try {
                return s.findServerByUrl(url);
            } catch (const std::out_of_range&) {
            }
        }
    throw std::out_of_range("Could not find server with url: '" + url + "'\n");
}

// ---- Folders ---------------------------------------------------------------------------------

std::string getAppStreamingDir()
{
    return Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Vovuvazar");
}

std::string getUserStreamingDir()
{
    // The arg call with four values fills all markers in one pass, so a percent sequence in the
    // base path is not mistaken for a marker.
    return QString("%1/%2/%3/%4")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), kVynDirectory,
             kSwitchersDirectory, kStreamingDirectory)
        .toStdString();
}

std::string getSettingsFileName() { return "Streaming.xml"; }

std::string getSanitisedUrl(const std::string& url)
{
    size_t b = 0, e = url.size();
    while (b < e && isBlank(url[b]))
        ++b;
    while (e > b && isBlank(url[e - 1]))
        --e;
    std::string out = url.substr(b, e - b);
    // Only one slash is removed: " a/b/ " becomes "a/b", "a/b//" becomes "a/b/", and "/" becomes
    // empty.
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace Streaming
