// The firmware package reader. A package file: a 32-byte SHA-256 digest (of the shared value of
// FirmwareKeys followed by the rest of the file), then resource blocks, each a resource header,
// device headers naming the devices it is meant for, and the data (stored or zlib). All fields
// big-endian. Every query loads the file once, verifies the digest and walks the blocks in memory;
// lengths are checked against the file before anything is copied, and capped at 256 MiB.
// Failures are returned error codes; nothing throws.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace VynFirmwarePackage {

enum DeviceIdType { PCI = 0, USB = 1, REV = 2 };

enum ResourceFormat { BINARY = 0, XSVF = 1, XMEGA = 2, HASHED_BINARY = 3, TARRED_HASH = 4 };

enum ErrorCode {
    OK = 0,
    NotInitialised = 1,
    AlreadyInitialised = 2,
    FileAccessFailed = 3,
    InvalidBlobLength = 4,
    BlobChecksumFailed = 5,
    InvalidDeviceHeader = 6,
    InvalidResourceHeader = 7,
};

// Host-order copies of the two headers.
struct ResourceInfoHeader {
    uint16_t magic = 0;
    uint32_t version = 0;
    uint32_t blockLength = 0;
    uint16_t headerLength = 0;
    uint8_t compressed = 0;
    uint8_t formatFlags = 0;
    uint32_t uncompressedLength = 0;
    uint32_t hash = 0;
};

struct DeviceInfoHeader {
    uint16_t headerVersion = 0;
    uint16_t size = 0;
    uint32_t addressOffset = 0;
    uint8_t targetId = 0;
    uint8_t resourceId = 0;
    uint16_t deviceIdType = 0;
    uint32_t deviceId = 0;
    int32_t targetSubId = -1;
    uint16_t hardwareRevision = 0xFFFF;
};

class Resource {
public:
    Resource() = default;
    ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Inflated first if needed; null (and length 0) when inflating fails.
    const unsigned char* getResourceData();
    uint32_t getResourceDataLength();
    bool decompressResource();

    uint32_t version = 0;
    uint32_t hash = 0;
    int format = BINARY;
    int compressed = 0;
    int deviceIdType = USB;
    uint32_t deviceId = 0;
    int targetSubId = 0;
    uint8_t targetId = 0;
    uint8_t resourceId = 0;
    uint16_t hardwareRevision = 0;
    uint32_t addressOffset = 0;
    unsigned char* data = nullptr; // malloc'd, owned
    uint32_t dataLength = 0;
    uint32_t uncompressedLength = 0;
    bool inflated = false;
};

class FirmwareUnpacker {
public:
    enum Mode { WithData = 0, HeadersOnly = 1 };
    static constexpr size_t kMinimumLength = 73;
    static constexpr size_t kMaximumLength = size_t(256) << 20;

    FirmwareUnpacker() = default;
    ~FirmwareUnpacker() = default;

    int init(const std::string& path);
    ErrorCode queryResources(DeviceIdType type, unsigned deviceId, std::list<Resource*>& resources);
    // Also verifies the digest, so that no version read from an unproven file drives a decision.
    ErrorCode queryHeaders(DeviceIdType type, unsigned deviceId, std::list<Resource*>& resources);

    static uint32_t GetBigendianUint32(const unsigned char* p);
    static Resource* createResource(const ResourceInfoHeader& header);
    static void setResourceData(Resource* resource, const DeviceInfoHeader& header);
    ErrorCode readAndValidateBlob(FILE* file);
    static bool binaryDataChecksum(const unsigned char* data, size_t length);

private:
    ErrorCode doUnpack(Mode mode, DeviceIdType type, unsigned deviceId, std::list<Resource*>& resources);

    std::string m_path;
    std::vector<unsigned char> m_content;
    bool m_loaded = false;
};

void FreeResourceList(std::list<Resource*>& resources);
Resource* GetResourceByIndex(const std::list<Resource*>& resources, int index);
void DumpResourceListInfo(const std::list<Resource*>& resources);
const char* FirmwarePackageErrorString(ErrorCode code);

} // namespace VynFirmwarePackage

namespace VynResourceFinder {

// Finds a resource file by name in the folder set for the process (the plug-in's resources).
class ResourceDescription {
public:
    explicit ResourceDescription(const std::string& fileName) : m_fileName(fileName) {}
    static void setResourceLocation(const std::string& folder);
    static std::string resourceLocation();
    // The folder, "/" and the name; without a folder, the file beside the program in a
    // "resources" folder when it exists; else empty.
    std::string getResourceFile();
    bool setDefaultResourcePath();

private:
    std::string m_path;
    std::string m_fileName;
};

} // namespace VynResourceFinder
