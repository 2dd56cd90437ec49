// The process-wide catalogue of live-streaming services: permanent services from the application
// file and the operator's imported files, dynamic services from Ferry Link devices. Files and
// device texts share one XML format (root "streaming", one "service" element per service); a
// service that breaks a rule is skipped, the rest import. Names are unique across both lists:
// a permanent service of a known permanent name merges into it, every other clash is renamed
// "name 1" ... "name 999". Main thread only. Keys and passwords are user data: never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class FerryLinkModel;

namespace Streaming {

class Settings {
public:
    static constexpr const char* kEntryTag = "streaming";
    // Files larger than this are not read.
    static constexpr uint64_t kMaxFileSize = 16u * 1024 * 1024;
    // What one list may hold, far beyond what anyone imports; a list past any of them is refused
    // whole and nothing of it is added. The server and profile bounds hold for a service merged
    // from several services of one name too, from this list or from earlier ones.
    static constexpr size_t kMaxServices = 1000;
    static constexpr size_t kMaxServersPerService = 100;
    static constexpr size_t kMaxProfilesPerService = 100;
    static constexpr size_t kMaxConfigsPerProfile = 100;
    // How deep a list may nest its elements, "streaming" being the first level; the format itself
    // uses six.
    static constexpr size_t kMaxDepth = 64;
    // The longest text a list may hold anywhere (a name, an address, a key, an attribute value, a
    // comment), in bytes as stored; no service uses a tenth of it. Reading stops at the first
    // text past it and the list is refused whole.
    static constexpr size_t kMaxTextBytes = 4096;
    // A list is read as UTF-8: one with a byte that is not valid UTF-8, or one declaring another
    // encoding and holding a byte outside ASCII, is refused with the line named.

    enum ImportDestination : int { kImportApplicationFile = 0, kImportFerryLinkDevice = 1, kImportUserFile = 2 };

    class Service;

    class Server {
    public:
        static constexpr const char* kEntryTag = "server";
        static constexpr const char* kNameTag = "name";
        static constexpr const char* kUrlTag = "url";
        static constexpr const char* kBackupUrlTag = "backup-url";

        Server(const Service& owner, std::string name, std::string url, std::string backupUrl);
        const Service& service() const { return *m_owner; }
        bool operator==(const Server& other) const { return name == other.name; }

        std::string name;
        std::string url;       // sanitised
        std::string backupUrl; // sanitised, empty when absent

    private:
        friend class Service;
        const Service* m_owner;
    };

    class Profile {
    public:
        static constexpr const char* kEntryTag = "profile";
        static constexpr const char* kNameTag = "name";
        static constexpr const char* kLowLatencyTag = "low-latency";

        struct Config {
            static constexpr const char* kEntryTag = "config";
            static constexpr const char* kResAttr = "resolution";
            static constexpr const char* kFpsAttr = "fps";
            static constexpr const char* kBitrateTag = "bitrate";
            static constexpr const char* kAudioBitrateTag = "audio-bitrate";
            static constexpr const char* kKeyFrameIntervalTag = "keyframe-interval";

            std::string resolution;
            std::string fps;
            uint32_t bitrate = 0; // never 0 in a stored config
            uint32_t audioBitrate = 128000;
            uint32_t keyFrameInterval = 0;
        };

        Profile(const Service& owner, std::string name, std::vector<Config> configs, bool lowLatency);
        const Service& service() const { return *m_owner; }
        bool operator==(const Profile& other) const { return name == other.name; }

        // The configs of a "profile" element with a non-zero readable bitrate, in document order.
        static std::vector<Config> getConfigs(const tinyxml2::XMLElement* profileElement);
        // The config that suits a switcher video mode (four-character code); null when none.
        const Config* findConfig(uint32_t videoMode) const;

        std::string name;
        std::vector<Config> configs;
        bool lowLatency = false;

    private:
        friend class Service;
        const Service* m_owner;
    };

    struct Credentials {
        static constexpr const char* kUserNameTag = "username";
        static constexpr const char* kPassTag = "password";
        std::string username;
        std::string password;
    };

    class Service {
    public:
        static constexpr const char* kEntryTag = "service";
        static constexpr const char* kNameTag = "name";
        static constexpr const char* kKeyTag = "key";
        static constexpr const char* kServersTag = "servers";
        static constexpr const char* kProfilesTag = "profiles";
        static constexpr const char* kCredentialsTag = "credentials";
        static constexpr const char* kDefaultProfileAttr = "default";

        // Throws std::runtime_error when the element breaks a rule of the format.
        Service(const tinyxml2::XMLElement* element, ImportDestination destination);
        Service(const Service& other);
        Service& operator=(const Service& other);

        bool create(const tinyxml2::XMLElement* element);
        bool setName(const tinyxml2::XMLElement* element);
        bool setKey(const tinyxml2::XMLElement* element);
        bool setServers(const tinyxml2::XMLElement* element);
        bool setProfiles(const tinyxml2::XMLElement* element);
        bool setCredentials(const tinyxml2::XMLElement* element);

        // Merges a service of the same name: servers and profiles by name (overwritten or
        // appended), then key, credentials, default profile and destination replaced.
        Service& operator+=(const Service& other);
        void updateName(const std::string& newName) { name = newName; }

        const Profile* defaultProfile() const;
        // Throw std::out_of_range when nothing matches.
        const Profile& findProfileByName(const std::string& profileName) const;
        const Server& findServerByUrl(const std::string& url) const;

        std::string name = "Unknown";
        std::string key; // user data
        std::vector<Server> servers;
        std::vector<Profile> profiles;
        Credentials credentials; // user data
        std::string defaultProfileName;
        ImportDestination importDestination = kImportApplicationFile;

    private:
        void rebind();
    };

    static Settings& getInstance();

    // Builds an empty catalogue; with `discover` its Ferry Link model starts browsing.
    explicit Settings(bool discover = true);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // True when at least one service was added or merged; the change callback then runs.
    bool importFromFile(const std::string& path, ImportDestination destination,
                        std::vector<std::string>* addedNames = nullptr);
    bool importFromString(const std::string& text, ImportDestination destination,
                          std::vector<std::string>* addedNames = nullptr);
    // Why the last import of a file, text or document failed, in a sentence for the operator;
    // empty after one that succeeded.
    const std::string& lastImportError() const { return m_lastImportError; }
    // No change callback.
    bool import(const tinyxml2::XMLDocument& document, ImportDestination destination,
                std::vector<std::string>* addedNames = nullptr);
    bool setServices(const tinyxml2::XMLElement* root, ImportDestination destination,
                     std::vector<std::string>* addedNames = nullptr);

    // False, the catalogue unchanged, when a merge would take the service past a bound.
    bool addPermanent(Service service, std::string& outName);
    bool addDynamic(Service service, std::string& outName);
    bool dynamicServiceExists(const std::string& name) const;
    // Throws std::runtime_error when the name and its numbered names 1 to 999 are all taken.
    std::string getUniqueName(const std::string& name) const;
    // Permanent services only; no change callback.
    void clearServices();
    // Runs the change callback, for a change made without one (clearServices).
    void notifyChanged() { changed(); }
    bool removeDynamicServices(const std::vector<std::string>& names);

    // Throw std::out_of_range when nothing matches.
    const Service& findServiceByName(const std::string& name) const;
    // Searches the services from files before the device services.
    const Server& findServerByUrl(const std::string& url) const;

    const std::vector<Service>& permanentServices() const { return m_permanent; }
    const std::vector<Service>& dynamicServices() const { return m_dynamic; }

    void setChangedCallback(std::function<void()> callback) { m_changedCallback = std::move(callback); }
    void swapChangeCallback(std::function<void()>& callback) { m_changedCallback.swap(callback); }

    FerryLinkModel& ferryLinkModel() { return *m_ferryLink; }

private:
    void changed();
    bool failImport(std::string reason);
    // Parses a text already checked for its strings, depth and encoding.
    bool importScanned(const std::string& text, ImportDestination destination, std::vector<std::string>* addedNames);
    // Checks the counts each element of the list holds against their bounds.
    bool withinBounds(const tinyxml2::XMLElement* root);
    // What merging `service` into the permanent service at `target` would take past its bound
    // ("more than 100 servers"); empty when nothing.
    std::string pastMergeBound(size_t target, const Service& service) const;
    static constexpr size_t npos = size_t(-1);
    // The position of the permanent service of that name; npos when none.
    size_t permanentPosition(const std::string& name) const;
    void append(std::vector<Service>& list, Service service);
    // Takes back what an import added since the lists had these sizes, and puts the merged
    // services back as they were.
    void rollBack(size_t permanentSize, size_t dynamicSize, const std::vector<std::pair<size_t, Service>>& merged);
    void indexDynamic();

    std::vector<Service> m_permanent;
    std::vector<Service> m_dynamic;
    // Position of each name in its list; names are unique across both.
    std::unordered_map<std::string, size_t> m_permanentIndex;
    std::unordered_map<std::string, size_t> m_dynamicIndex;
    std::function<void()> m_changedCallback;
    std::unique_ptr<FerryLinkModel> m_ferryLink;
    std::string m_lastImportError;
};

// The application-wide folder of streaming lists (mapped by the platform paths, with their override).
std::string getAppStreamingDir();
// The per-user folder of streaming lists, under Qt's generic data location.
std::string getUserStreamingDir();
// "Streaming.xml".
std::string getSettingsFileName();
// Without surrounding white space and without one trailing slash.
std::string getSanitisedUrl(const std::string& url);

} // namespace Streaming
