/*
 * Keeps a process-wide log of requested imports and one change callback, both guarded by the
 * object's mutex, and builds the streaming folder paths.
 */
#include "StreamingSettings.h"

#include "PlatformPaths.h"

#include <QStandardPaths>
#include <QString>

namespace Streaming {

Settings& Settings::getInstance()
{
    static Settings* instance = new Settings; // never destroyed: importers may run late in exit
    return *instance;
}

bool Settings::importFromFile(const std::string& path, ImportDestination destination,
                              std::vector<std::string>* added)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.emplace_back(path, destination);
    if (added)
        added->clear();
    // No service was added, so the change callback is not run.
    return false;
}

void Settings::swapChangeCallback(std::function<void()>& callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The caller's variable receives the previous callback, so a second swap with it puts that one
    // back.
    m_changeCallback.swap(callback);
}

std::vector<std::pair<std::string, Settings::ImportDestination>> Settings::importRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void Settings::notifyChanged()
{
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied here and run with the mutex free: the mutex is not recursive, so a callback that
        // called back into this object would otherwise deadlock.
        callback = m_changeCallback;
    }
    if (callback)
        callback();
}

std::string getAppStreamingDir()
{
    return Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Vovuvazar");
}

std::string getUserStreamingDir()
{
    return QString("%1/%2/%3/%4")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), "Corvane Design", "Vovuvazar",
             "Streaming")
        .toStdString();
}

std::string getSettingsFileName() { return "Streaming.xml"; }

} // namespace Streaming
