#include "StreamingSettings.h"

#include "FerryLinkModel.h"
#include "PlatformPaths.h"
#include "VideoModes.h"

#include <QStandardPaths>
#include <QString>

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace Streaming {

namespace {

const char* const kVynDirectory = "Corvane Design";
const char* const kSwitchersDirectory = "Vovuvazar";
const char* const kStreamingDirectory = "Streaming";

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
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > 0xFFFFFFFFull)
            return false;
    }
    out = uint32_t(v);
    return true;
}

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
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = std::min<uint64_t>(v * 10 + uint64_t(c - '0'), 0xFFFFFFFFull);
    }
    return uint32_t(v);
}

// Walks a list's raw text, in pieces as it is read, for the first text longer than
// Settings::kMaxTextBytes: character data (CDATA too), an attribute value, the rest of a tag, a
// comment or a declaration. Keeps the names of the outer elements to say which string it is;
// holds a few kilobytes whatever the text.
class TextBounds {
public:
    // False, with the reason, at the first text past the bound.
    bool feed(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            if (!step(data[i]))
                return false;
        return true;
    }
    const std::string& reason() const { return m_reason; }

private:
    enum class State { Text, Open, Bang, Comment, CData, Declaration, TagName, InTag, Value, Close };
    static constexpr size_t kMax = Settings::kMaxTextBytes;
    static constexpr size_t kNamedDepth = 8; // names of deeper elements are not kept

    bool step(char c)
    {
        if (c == '\n')
            ++m_line;
        switch (m_state) {
        case State::Text:
            if (c == '<')
                return to(State::Open);
            return grow(textName());
        case State::Open:
            if (c == '/')
                return to(State::Close);
            if (c == '!') {
                m_bang.clear();
                return to(State::Bang);
            }
            if (c == '?')
                return to(State::Declaration);
            m_name.assign(1, c);
            m_attribute.clear();
            m_selfClosing = false;
            to(State::TagName);
            return grow("a tag");
        case State::Bang:
            // "<!--", "<![CDATA[" or a declaration, told by what follows the "!".
            m_bang += c;
            if (m_bang == "--")
                return to(State::Comment);
            if (m_bang == "[CDATA[")
                return to(State::CData);
            if (std::string("--").compare(0, m_bang.size(), m_bang) == 0 ||
                std::string("[CDATA[").compare(0, m_bang.size(), m_bang) == 0)
                return true;
            if (c == '>')
                return to(State::Text);
            m_state = State::Declaration;
            return grow("a declaration");
        case State::Comment:
            m_tail = (m_tail << 8 | uint8_t(c)) & 0xFFFFFF;
            if (m_tail == ('-' << 16 | '-' << 8 | '>'))
                return to(State::Text);
            return grow("a comment", 2); // the "--" that ends it
        case State::CData:
            m_tail = (m_tail << 8 | uint8_t(c)) & 0xFFFFFF;
            if (m_tail == (']' << 16 | ']' << 8 | '>'))
                return to(State::Text);
            return grow(textName(), 2); // the "]]" that ends it
        case State::Declaration:
            if (c == '>')
                return to(State::Text);
            return grow("a declaration");
        case State::TagName:
            if (c == '>') {
                open();
                return to(State::Text);
            }
            if (isBlank(c) || c == '/') {
                m_selfClosing = c == '/';
                m_state = State::InTag;
            } else {
                m_name += c;
            }
            return grow("a tag");
        case State::InTag:
            if (c == '>') {
                if (!m_selfClosing)
                    open();
                return to(State::Text);
            }
            m_selfClosing = c == '/';
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_value = 0;
                m_state = State::Value;
            } else if (!isBlank(c) && c != '=' && c != '/') {
                if (m_attributeRead)
                    m_attribute.clear();
                m_attributeRead = false;
                m_attribute += c;
            }
            return grow("a tag");
        case State::Value:
            if (c == m_quote) {
                m_attributeRead = true;
                m_state = State::InTag;
                return true;
            }
            if (++m_value > kMax)
                return fail(attributeName());
            return true;
        case State::Close:
            if (c == '>') {
                if (m_depth > 0)
                    --m_depth;
                if (m_open.size() > m_depth)
                    m_open.resize(m_depth);
                return to(State::Text);
            }
            return grow("a tag");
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

    bool grow(const std::string& what, size_t ending = 0)
    {
        if (++m_run > kMax + ending)
            return fail(what);
        return true;
    }

    // A start tag ended: its element is open.
    void open()
    {
        if (m_depth == 1 && m_name == Settings::Service::kEntryTag)
            ++m_services;
        if (m_open.size() == m_depth && m_depth < kNamedDepth)
            m_open.push_back(m_name);
        ++m_depth;
        m_attributeRead = false;
    }

    // The name of the open element `outward` levels out from the innermost; empty when not kept.
    std::string element(size_t outward) const
    {
        if (m_open.size() != m_depth || m_open.size() <= outward)
            return {};
        return m_open[m_open.size() - 1 - outward];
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

    bool fail(const std::string& what)
    {
        const std::string tail = what + " longer than " + std::to_string(kMax) + " bytes (line " +
                                 std::to_string(m_line) + ").";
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
    std::string m_bang;
    std::vector<std::string> m_open; // the open elements' names, outermost first, while all are kept
    size_t m_depth = 0;
    size_t m_services = 0;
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
            if (config.bitrate != 0)
                out.push_back(std::move(config));
        }
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    return out;
}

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
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.height != b.height ? a.height < b.height : a.rate < b.rate;
    });
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.height > H || (c.height == H && c.rate >= R)) {
            if (c.height > H && i > 0)
                return candidates[i - 1].config;
            return c.config;
        }
    }
    return candidates.back().config;
}

// ---- Service ---------------------------------------------------------------------------------

Settings::Service::Service(const XMLElement* element, ImportDestination destination)
{
    if (!element || !create(element))
        throw std::runtime_error("Failed to create streaming service from XMLDocument\n");
    if (servers.empty() || profiles.empty())
        throw std::runtime_error("Validation failed for streaming service\n");
    importDestination = destination;
}

Settings::Service::Service(const Service& other)
    : name(other.name), key(other.key), servers(other.servers), profiles(other.profiles),
      credentials(other.credentials), defaultProfileName(other.defaultProfileName),
      importDestination(other.importDestination)
{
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
        profiles.emplace_back(*this, std::move(profileName), std::move(configs),
                              p->FirstChildElement(Profile::kLowLatencyTag) != nullptr);
    }
    return true;
}

bool Settings::Service::setCredentials(const XMLElement* element)
{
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

Settings::Service& Settings::Service::operator+=(const Service& other)
{
    if (this == &other)
        return *this;
    for (const Server& s : other.servers) {
        auto it = std::find(servers.begin(), servers.end(), s);
        if (it != servers.end()) {
            it->name = s.name;
            it->url = s.url;
            it->backupUrl = s.backupUrl;
        } else {
            servers.emplace_back(*this, s.name, s.url, s.backupUrl);
        }
    }
    for (const Profile& p : other.profiles) {
        auto it = std::find(profiles.begin(), profiles.end(), p);
        if (it != profiles.end()) {
            it->name = p.name;
            it->configs = p.configs;
            it->lowLatency = p.lowLatency;
        } else {
            profiles.emplace_back(*this, p.name, p.configs, p.lowLatency);
        }
    }
    key = other.key;
    credentials = other.credentials;
    defaultProfileName = other.defaultProfileName;
    importDestination = other.importDestination;
    return *this;
}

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
            n = std::min(n, size_t(size) - text.size());
            bounded = bounds.feed(piece, n);
            text.append(piece, n);
        }
        ok = !bounded || text.size() == size_t(size);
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
    if (!bounds.feed(text.data(), text.size()))
        return failImport(bounds.reason());
    return importScanned(text, destination, addedNames);
}

bool Settings::importScanned(const std::string& text, ImportDestination destination,
                             std::vector<std::string>* addedNames)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return failImport("The file is no well-formed XML: it breaks at line " +
                          std::to_string(document.ErrorLineNum()) + ".");
    if (!import(document, destination, addedNames))
        return false;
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

bool Settings::withinBounds(const XMLElement* root)
{
    size_t services = 0;
    for (const XMLElement* e = root->FirstChildElement(Service::kEntryTag); e;
         e = e->NextSiblingElement(Service::kEntryTag)) {
        if (++services > kMaxServices)
            return failImport("The list holds more than " + std::to_string(kMaxServices) + " services.");
        size_t servers = 0;
        for (const XMLElement* list = e->FirstChildElement(Service::kServersTag); list;
             list = list->NextSiblingElement(Service::kServersTag))
            for (const XMLElement* s = list->FirstChildElement(Server::kEntryTag); s;
                 s = s->NextSiblingElement(Server::kEntryTag))
                if (++servers > kMaxServersPerService)
                    return failImport("Service " + std::to_string(services) + " of the list holds more than " +
                                      std::to_string(kMaxServersPerService) + " servers.");
    }
    return true;
}

bool Settings::setServices(const XMLElement* root, ImportDestination destination,
                           std::vector<std::string>* addedNames)
{
    m_lastImportError.clear();
    if (!root->FirstChildElement(Service::kEntryTag))
        return failImport(std::string("The list holds no \"") + Service::kEntryTag + "\" element.");
    if (!withinBounds(root))
        return false;
    bool result = false;
    for (const XMLElement* e = root->FirstChildElement(Service::kEntryTag); e;
         e = e->NextSiblingElement(Service::kEntryTag)) {
        try {
            Service service(e, destination);
            std::string added;
            bool ok = false;
            if (destination == kImportApplicationFile || destination == kImportUserFile)
                ok = addPermanent(std::move(service), added);
            else if (destination == kImportFerryLinkDevice)
                ok = addDynamic(std::move(service), added);
            if (ok) {
                result = true;
                if (addedNames && !added.empty())
                    addedNames->push_back(added);
            }
        } catch (const std::exception&) {
            // a bad service is skipped; the rest still import
        }
    }
    if (!result)
        return failImport("No service of the list could be taken: each needs a name, a server with a name and a URL, "
                          "and a profile with a bitrate.");
    return result;
}

bool Settings::addPermanent(Service service, std::string& outName)
{
    try {
        for (Service& s : m_permanent)
            if (s.name == service.name) {
                s += service;
                return true;
            }
        if (dynamicServiceExists(service.name))
            service.updateName(getUniqueName(service.name));
        std::string name = service.name;
        m_permanent.push_back(std::move(service));
        outName = std::move(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Settings::addDynamic(Service service, std::string& outName)
{
    try {
        service.updateName(getUniqueName(service.name));
        std::string name = service.name;
        m_dynamic.push_back(std::move(service));
        outName = std::move(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Settings::dynamicServiceExists(const std::string& name) const
{
    return std::any_of(m_dynamic.begin(), m_dynamic.end(), [&](const Service& s) { return s.name == name; });
}

std::string Settings::getUniqueName(const std::string& name) const
{
    auto taken = [this](const std::string& n) {
        try {
            findServiceByName(n);
            return true;
        } catch (const std::out_of_range&) {
            return false;
        }
    };
    if (!taken(name))
        return name;
    for (int i = 1; i <= 999; ++i) {
        std::string candidate = name + " " + std::to_string(i);
        if (!taken(candidate))
            return candidate;
    }
    throw std::runtime_error("Cannot generate a unique name\n");
}

void Settings::clearServices() { m_permanent.clear(); }

bool Settings::removeDynamicServices(const std::vector<std::string>& names)
{
    const size_t before = m_dynamic.size();
    m_dynamic.erase(std::remove_if(m_dynamic.begin(), m_dynamic.end(),
                                   [&](const Service& s) {
                                       return std::find(names.begin(), names.end(), s.name) != names.end();
                                   }),
                    m_dynamic.end());
    if (m_dynamic.size() == before)
        return false;
    changed();
    return true;
}

const Settings::Service& Settings::findServiceByName(const std::string& name) const
{
    for (const Service& s : m_dynamic)
        if (s.name == name)
            return s;
    for (const Service& s : m_permanent)
        if (s.name == name)
            return s;
    throw std::out_of_range("Could not find service with name: '" + name + "'\n");
}

const Settings::Server& Settings::findServerByUrl(const std::string& url) const
{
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
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace Streaming
