// A TXT record as a device sends it: unpacked into its map, joined from xml00 on and imported as
// the device's services, as the Ferry Link model does after the reachability check.
#include "BonjourDevice.h"
#include "FerryLinkModel.h"
#include "StreamingSettings.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_ferrylink_txt";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static Streaming::Settings* catalogue = new Streaming::Settings(false);
    (void)app;
    BonjourInfo info(BonjourDevice{"Fuzzed", "_vyn_streaming._tcp.", "local.", 1});
    info.unpackTextRecord(reinterpret_cast<const char*>(data), int(size > 65535 ? 65535 : size));
    std::string joined;
    FerryLinkModel::joinText(info.text, joined);
    catalogue->ferryLinkModel().onBonjourDeviceResolved(info);
    return 0;
}
