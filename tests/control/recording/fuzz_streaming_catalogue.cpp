// Any text through the catalogue's import: parse, per-service rules, merging and renaming.
#include "StreamingSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Streaming::Settings* catalogue = new Streaming::Settings(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> added;
    // Half the runs keep what came before, so merges and renames meet earlier services.
    if (size % 2)
        catalogue->clearServices();
    catalogue->importFromString(text, size % 3 ? Streaming::Settings::kImportUserFile
                                               : Streaming::Settings::kImportFerryLinkDevice, &added);
    for (const std::string& name : added) {
        const auto& s = catalogue->findServiceByName(name);
        for (const auto& p : s.profiles)
            p.findConfig(0x31307030); // "10p0"
        s.defaultProfile();
    }
    if (catalogue->dynamicServices().size() > 2000)
        catalogue->removeDynamicServices(added);
    return 0;
}
