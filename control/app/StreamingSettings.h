// The streaming-service catalogue as the settings store sees it: one process-wide object that
// imports service lists from files and reports each successful import through a change callback.
// This minimal catalogue records the imports it is asked for and adds no services; the streaming
// area brings the real one.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Streaming {

class Settings {
public:
    enum ImportDestination { kImportApplicationFile = 0, kImportFerryLinkDevice = 1, kImportUserFile = 2 };

    static Settings& getInstance();

    // Loads services from an XML file; true when at least one service was added (the change
    // callback then runs on this thread). `added` receives the added services' names.
    bool importFromFile(const std::string& path, ImportDestination destination,
                        std::vector<std::string>* added = nullptr);

    // Empty until the settings store swaps its own in.
    void swapChangeCallback(std::function<void()>& callback);

    // What was asked of importFromFile, in order.
    std::vector<std::pair<std::string, ImportDestination>> importRequests() const;
    // Runs the change callback as a successful import does.
    void notifyChanged();

private:
    Settings() = default;

    mutable std::mutex m_mutex;
    std::function<void()> m_changeCallback;
    std::vector<std::pair<std::string, ImportDestination>> m_requests;
};

// The application-wide folder of streaming lists.
std::string getAppStreamingDir();
// The per-user folder of streaming lists.
std::string getUserStreamingDir();
// "Streaming.xml".
std::string getSettingsFileName();

} // namespace Streaming
