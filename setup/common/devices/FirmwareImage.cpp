/*
 * Opens a model's package, queries it by USB device id and copies the first match into the
 * caller's vector; failures after the query share one path that reports the cause and releases the
 * list.
 */
#include "FirmwareImage.h"

#include "DeviceModel.h"
#include "FirmwarePackage.h"
#include "VynProducts.h"

#include <list>

namespace FirmwareImage {

bool load(const ModelInfo& model, uint16_t productId, std::vector<unsigned char>& image, QString* error)
{
    using namespace VynFirmwarePackage;
    image.clear();
    VynResourceFinder::ResourceDescription description(model.firmwareFile.toStdString());
    FirmwareUnpacker unpacker;
    unpacker.init(description.getResourceFile());
    std::list<Resource*> resources;
    // The cast applies before the shift, so the vendor id fills the upper 16 bits: 0x1234 with
    // product 0x0042 would give 0x12340042.
    const uint32_t deviceId = uint32_t(VynProducts::kUSBVendorId) << 16 | productId;
    const ErrorCode code = unpacker.queryResources(USB, deviceId, resources);
    auto failed = [&](const QString& text) {
        if (error)
            *error = text;
        qWarning("%s", qPrintable(text));
        FreeResourceList(resources);
        return false;
    };
    if (code != OK)
        return failed(QStringLiteral("GetFirmware: Unable to unpack resource. Error code: %1").arg(int(code)));
    if (resources.empty())
        return failed(QStringLiteral("GetFirmware: No resources found."));
    Resource* resource = resources.front();
    const unsigned char* data = resource->getResourceData();
    const uint32_t length = resource->getResourceDataLength();
    if (!data || length == 0)
        return failed(QStringLiteral("GetFirmware: Unable to inflate resource."));
    // The bytes are copied before the list that supplied their pointer is freed.
    image.assign(data, data + length);
    FreeResourceList(resources);
    return true;
}

} // namespace FirmwareImage
