#include "FirmwarePackage.h"

#include "FirmwareKeys.h"
#include "Sha2.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace VynFirmwarePackage {

namespace {

constexpr size_t kDigestLength = 32;
constexpr size_t kResourceHeaderLength = 24;
constexpr size_t kDeviceHeaderRead = 24;
// zlib cannot expand by more than about 1032:1.
constexpr uint64_t kMaxInflateRatio = 1032;

uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

const char* formatName(int format)
{
    switch (format) {
    case XSVF: return "XSVF";
    case XMEGA: return "XMEGA";
    case HASHED_BINARY: return "HASHED_BINARY";
    case TARRED_HASH: return "TARRED_HASH";
    default: return "BINARY";
    }
}

int formatFromFlags(uint8_t flags)
{
    if (flags & 1)
        return XSVF;
    if (flags & 2)
        return XMEGA;
    if (flags & 4)
        return HASHED_BINARY;
    if (flags & 8)
        return TARRED_HASH;
    return BINARY;
}

} // namespace

Resource::~Resource() { std::free(data); }

bool Resource::decompressResource()
{
    if (!compressed || inflated)
        return true;
    if (!data || uncompressedLength == 0 || uint64_t(uncompressedLength) > FirmwareUnpacker::kMaximumLength ||
        uint64_t(uncompressedLength) > uint64_t(dataLength) * kMaxInflateRatio + 64)
        return false;
    auto* out = static_cast<unsigned char*>(std::malloc(size_t(uncompressedLength) + 1));
    if (!out)
        return false;
    uLongf outLength = uncompressedLength + 1;
    const int result = uncompress(out, &outLength, data, dataLength);
    if (result != Z_OK || outLength != uncompressedLength) {
        std::free(out);
        return false;
    }
    std::free(data);
    data = out;
    inflated = true;
    return true;
}

const unsigned char* Resource::getResourceData()
{
    if (!decompressResource())
        return nullptr;
    return data;
}

uint32_t Resource::getResourceDataLength()
{
    if (!decompressResource())
        return 0;
    return compressed ? uncompressedLength : dataLength;
}

int FirmwareUnpacker::init(const std::string& path)
{
    m_path = path;
    m_content.clear();
    m_content.shrink_to_fit();
    m_loaded = false;
    return OK;
}

uint32_t FirmwareUnpacker::GetBigendianUint32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

Resource* FirmwareUnpacker::createResource(const ResourceInfoHeader& header)
{
    auto* resource = new Resource;
    resource->version = header.version;
    resource->hash = header.hash;
    resource->format = formatFromFlags(header.formatFlags);
    resource->compressed = header.compressed;
    resource->dataLength = header.blockLength - header.headerLength;
    resource->uncompressedLength = header.uncompressedLength;
    return resource;
}

void FirmwareUnpacker::setResourceData(Resource* resource, const DeviceInfoHeader& header)
{
    resource->deviceIdType = header.deviceIdType;
    resource->deviceId = header.deviceId;
    resource->targetSubId = header.targetSubId;
    resource->targetId = header.targetId;
    resource->resourceId = header.resourceId;
    resource->hardwareRevision = header.hardwareRevision;
    resource->addressOffset = header.addressOffset;
}

bool FirmwareUnpacker::binaryDataChecksum(const unsigned char* data, size_t length)
{
    if (length < kDigestLength || length - kDigestLength > 0xFFFFFFFFu)
        return false;
    const FirmwareKeys::Value shared = FirmwareKeys::packageSharedValue();
    unsigned char digest[kDigestLength];
    Sha2 sha;
    sha.getSha2(shared.data(), static_cast<unsigned>(shared.size()), data + kDigestLength,
                static_cast<unsigned>(length - kDigestLength), digest);
    return std::memcmp(digest, data, kDigestLength) == 0;
}

ErrorCode FirmwareUnpacker::readAndValidateBlob(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return FileAccessFailed;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return FileAccessFailed;
    const size_t length = static_cast<size_t>(end);
    if (length < kMinimumLength || length > kMaximumLength)
        return InvalidBlobLength;
    m_content.resize(length);
    if (std::fread(m_content.data(), 1, length, file) != length) {
        m_content.clear();
        return FileAccessFailed;
    }
    if (!binaryDataChecksum(m_content.data(), length)) {
        m_content.clear();
        return BlobChecksumFailed;
    }
    m_loaded = true;
    return OK;
}

ErrorCode FirmwareUnpacker::queryResources(DeviceIdType type, unsigned deviceId, std::list<Resource*>& resources)
{
    return doUnpack(WithData, type, deviceId, resources);
}

ErrorCode FirmwareUnpacker::queryHeaders(DeviceIdType type, unsigned deviceId, std::list<Resource*>& resources)
{
    return doUnpack(HeadersOnly, type, deviceId, resources);
}

ErrorCode FirmwareUnpacker::doUnpack(Mode mode, DeviceIdType type, unsigned deviceId, std::list<Resource*>& resources)
{
    FreeResourceList(resources);
    if (m_path.empty())
        return NotInitialised;
    if (!m_loaded) {
        FILE* file = std::fopen(m_path.c_str(), "rb");
        if (!file)
            return FileAccessFailed;
        const ErrorCode loaded = readAndValidateBlob(file);
        std::fclose(file);
        if (loaded != OK)
            return loaded;
    }
    const unsigned char* content = m_content.data();
    const size_t length = m_content.size();
    size_t block = kDigestLength;
    auto fail = [&resources](ErrorCode code) {
        FreeResourceList(resources);
        return code;
    };
    while (block < length) {
        if (length - block < kResourceHeaderLength)
            return fail(InvalidResourceHeader);
        const unsigned char* p = content + block;
        ResourceInfoHeader header;
        header.magic = be16(p);
        header.version = GetBigendianUint32(p + 4);
        header.blockLength = GetBigendianUint32(p + 8);
        header.headerLength = be16(p + 12);
        header.compressed = p[14];
        header.formatFlags = p[15];
        header.uncompressedLength = GetBigendianUint32(p + 16);
        header.hash = GetBigendianUint32(p + 20);
        const size_t dataLength = size_t(header.blockLength) - header.headerLength;
        if (header.magic != 0xBDBD || header.compressed > 1 || header.headerLength < 48 ||
            header.headerLength >= header.blockLength || header.uncompressedLength < dataLength ||
            header.blockLength > length - block)
            return fail(InvalidResourceHeader);
        // A stored resource must hold what its length says; an inflated one must be plausible.
        if (!header.compressed && header.uncompressedLength != dataLength)
            return fail(InvalidResourceHeader);
        if (header.compressed && (header.uncompressedLength > kMaximumLength ||
                                  uint64_t(header.uncompressedLength) > uint64_t(dataLength) * kMaxInflateRatio + 64))
            return fail(InvalidResourceHeader);

        size_t device = kResourceHeaderLength;
        while (device < header.headerLength) {
            if (length - (block + device) < kDeviceHeaderRead)
                return fail(InvalidDeviceHeader);
            const unsigned char* d = p + device;
            DeviceInfoHeader dh;
            dh.headerVersion = be16(d);
            dh.size = be16(d + 2);
            dh.addressOffset = GetBigendianUint32(d + 4);
            dh.targetId = d[8];
            dh.resourceId = d[9];
            dh.deviceIdType = be16(d + 10);
            dh.deviceId = GetBigendianUint32(d + 12);
            if (dh.size < 16 || dh.size > 24 || dh.deviceIdType > REV)
                return fail(InvalidDeviceHeader);
            if (dh.size >= 20) {
                dh.targetSubId = static_cast<int32_t>(GetBigendianUint32(d + 16));
                if (dh.headerVersion == 2)
                    dh.hardwareRevision = be16(d + 20);
            }
            if (dh.deviceIdType == type && dh.deviceId == deviceId) {
                Resource* resource = createResource(header);
                setResourceData(resource, dh);
                if (mode == WithData) {
                    resource->data = static_cast<unsigned char*>(std::malloc(dataLength ? dataLength : 1));
                    if (!resource->data) {
                        delete resource;
                        return fail(InvalidDeviceHeader);
                    }
                    std::memcpy(resource->data, p + header.headerLength, dataLength);
                }
                resources.push_back(resource);
            }
            device += dh.size;
        }
        block += header.blockLength;
    }
    return OK;
}

void FreeResourceList(std::list<Resource*>& resources)
{
    for (Resource* r : resources)
        delete r;
    resources.clear();
}

Resource* GetResourceByIndex(const std::list<Resource*>& resources, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= resources.size())
        return nullptr;
    auto it = resources.begin();
    std::advance(it, index);
    return *it;
}

void DumpResourceListInfo(const std::list<Resource*>& resources)
{
    if (resources.empty()) {
        std::printf("Empty");
        return;
    }
    int n = 1;
    for (const Resource* r : resources) {
        std::printf("[Resource %d]\n", n++);
        std::printf("version = %u\n", r->version);
        std::printf("format = %s\n", formatName(r->format));
        std::printf("Hash = %08X\n", r->hash);
        std::printf("- device_id_type = %s\n", r->deviceIdType == PCI ? "PCI" : r->deviceIdType == USB ? "USB" : "REV");
        std::printf("- device_id = 0x%08X\n", r->deviceId);
        std::printf("- resource_id = %d\n", r->resourceId);
        std::printf("- hw_revision = %016x\n", unsigned(r->hardwareRevision));
        std::printf("- target_id = %d\n", r->targetId);
        std::printf("- target_sub_id = %d\n", r->targetSubId);
        std::printf("- address_offset = %u\n", r->addressOffset);
        std::printf("\n");
    }
}

const char* FirmwarePackageErrorString(ErrorCode code)
{
    switch (code) {
    case OK: return "OK";
    case NotInitialised: return "Not initialised";
    case AlreadyInitialised: return "Already initialised";
    case FileAccessFailed: return "File access failed";
    case InvalidBlobLength: return "Invalid binary blob length";
    case BlobChecksumFailed: return "Binary blob checksum failed";
    case InvalidDeviceHeader: return "Invalid device header field";
    case InvalidResourceHeader: return "Invalid resource header field";
    }
    return "Uknown";
}

} // namespace VynFirmwarePackage

namespace VynResourceFinder {

namespace {
std::mutex s_locationMutex;
std::string s_resourceLocation;
} // namespace

void ResourceDescription::setResourceLocation(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_locationMutex);
    s_resourceLocation = folder;
}

std::string ResourceDescription::resourceLocation()
{
    std::lock_guard<std::mutex> lock(s_locationMutex);
    return s_resourceLocation;
}

std::string ResourceDescription::getResourceFile()
{
    if (!m_path.empty())
        return m_path;
    const std::string folder = resourceLocation();
    if (!folder.empty())
        m_path = folder + "/" + m_fileName;
    else
        setDefaultResourcePath();
    return m_path;
}

bool ResourceDescription::setDefaultResourcePath()
{
    if (!QCoreApplication::instance())
        return false;
    const QString candidate =
        QCoreApplication::applicationDirPath() + QStringLiteral("/resources/") + QString::fromStdString(m_fileName);
    if (!QFileInfo(candidate).isFile())
        return false;
    m_path = candidate.toStdString();
    return true;
}

} // namespace VynResourceFinder
