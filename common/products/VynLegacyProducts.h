// The product data of the older (legacy) switchers, control panels and the GPI/tally box: USB
// product ids, the model table (TXT names, display names, categories, images, flags), the later
// revisions that share a model, the highest supported hardware versions, the firmware each
// product is expected to run (release fields, the hashes of its package resources, the register
// versions and checksums of its controllers) and the maker's MAC prefix. The legacy setup
// plug-in, the simulated devices and the tests' package writer all read this one table, so that
// "current" and "outdated" mean the same to each of them. The values are ours, chosen once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vyn {
namespace LegacyProducts {

// ---- USB product ids (the maker's vendor id is VynProducts::kUSBVendorId) ----

// The bridge-controller switchers by role.
constexpr uint16_t kSwitcherA1 = 0x6001;
constexpr uint16_t kSwitcherA2 = 0x6002;
constexpr uint16_t kSwitcherB = 0x6003;
constexpr uint16_t kSwitcherC = 0x6004;
constexpr uint16_t kSwitcherD = 0x6005;
constexpr uint16_t kPanel1 = 0x6101;
constexpr uint16_t kPanel2 = 0x6102;
constexpr uint16_t kButtonPanel = 0x6201; // the GPI/tally interface

// The newer controllers.
constexpr uint16_t kXmegaPanels[3] = {0x6301, 0x6302, 0x6303};
constexpr uint16_t kStreamingSwitchers[4] = {0x6311, 0x6312, 0x6313, 0x6314};
constexpr uint16_t kXmegaSwitchers[9] = {0x6321, 0x6322, 0x6323, 0x6324, 0x6325, 0x6326, 0x6327, 0x6328, 0x6329};
constexpr uint16_t kUnprogrammedXmega = 0x63FF;
// A later panel revision that no notifier list carries yet.
constexpr uint16_t kXmegaPanelRevision = 0x6304;

// ---- model table ----

enum Category : uint32_t { kCategorySwitcher = 0, kCategoryPanel = 1, kCategoryGPITally = 2 };

struct Model {
    uint16_t productId;
    const char* txtNames[3]; // accepted DNS-SD TXT "name" values (null after the last)
    const char* displayName;
    uint32_t category;
    const char* image; // the thumbnail is this name followed by "Thumb"
    bool xmega;
    bool languageBlob;
    bool onDeviceFonts;
    bool rebootAfterNetworkUpdate;
};

constexpr Model kModels[15] = {
    {kSwitcherA1, {"IXOR Classic 1", "Classic1", nullptr}, "Corvane IXOR Classic 1 M/E", kCategorySwitcher, ":/legacy/LX11", false, false, false, true},
    {kSwitcherA2, {"IXOR Classic 2", nullptr, nullptr}, "Corvane IXOR Classic 2 M/E", kCategorySwitcher, ":/legacy/LX12", false, false, false, true},
    {kSwitcherB, {"IXOR Compact", nullptr, nullptr}, "Corvane IXOR Compact", kCategorySwitcher, ":/legacy/LX21", false, false, false, true},
    {kSwitcherC, {"IXOR Studio Classic", "StudioClassic", nullptr}, "Corvane IXOR Studio Classic", kCategorySwitcher, ":/legacy/LX31", false, false, false, true},
    {kSwitcherD, {"IXOR Studio Classic HD", nullptr, nullptr}, "Corvane IXOR Studio Classic HD", kCategorySwitcher, ":/legacy/LX32", false, false, false, true},
    {0x6311, {"IXOR Live", "Live", nullptr}, "Corvane IXOR Live", kCategorySwitcher, ":/legacy/LX41", true, true, false, false},
    {0x6312, {"IXOR Live Pro", nullptr, nullptr}, "Corvane IXOR Live Pro", kCategorySwitcher, ":/legacy/LX42", true, true, false, false},
    {0x6313, {"IXOR Live Studio", nullptr, nullptr}, "Corvane IXOR Live Studio", kCategorySwitcher, ":/legacy/LX43", true, false, true, false},
    {0x6321, {"IXOR Vision 1", "Vision1", "Vision"}, "Corvane IXOR Vision 1 M/E", kCategorySwitcher, ":/legacy/LX51", true, false, false, true},
    {0x6322, {"IXOR Vision 2", "Vision2", nullptr}, "Corvane IXOR Vision 2 M/E", kCategorySwitcher, ":/legacy/LX52", true, false, false, true},
    {kPanel1, {"IXOR Panel 1", nullptr, nullptr}, "Corvane IXOR Broadcast Panel 1 M/E", kCategoryPanel, ":/legacy/LP11", false, false, false, true},
    {kPanel2, {"IXOR Panel 2", nullptr, nullptr}, "Corvane IXOR Broadcast Panel 2 M/E", kCategoryPanel, ":/legacy/LP12", false, false, false, true},
    {0x6301, {"IXOR Live Panel", nullptr, nullptr}, "Corvane IXOR Live Panel", kCategoryPanel, ":/legacy/LP41", true, true, false, false},
    {0x6302, {"IXOR Live Panel Pro", nullptr, nullptr}, "Corvane IXOR Live Panel Pro", kCategoryPanel, ":/legacy/LP42", true, true, false, false},
    {kButtonPanel, {"IXOR Tally Box", "TallyBox", nullptr}, "Corvane IXOR Tally Box", kCategoryGPITally, ":/legacy/LT11", false, false, false, true},
};

// Later hardware revisions reported over USB: they share their model's display name and take its
// firmware.
struct Revision {
    uint16_t productId;
    uint16_t modelId;
};

constexpr Revision kRevisions[7] = {
    {0x6314, 0x6313}, {kXmegaPanels[2], 0x6302}, {kXmegaPanelRevision, 0x6301}, {0x6323, 0x6321},
    {0x6324, 0x6321}, {0x6325, 0x6322}, {0x6326, 0x6322},
};

// The highest hardware version (major in the high byte) the carried firmware supports.
struct DeviceVersion {
    uint16_t productId;
    uint16_t version;
};

constexpr DeviceVersion kDeviceVersions[10] = {
    {kSwitcherA1, 0x0100}, {kSwitcherA2, 0x0100}, {kSwitcherB, 0x0200}, {kSwitcherC, 0x0200}, {kSwitcherD, 0x0200},
    {kPanel1, 0x0200},     {kPanel2, 0x0200},     {0x6311, 0x0300},     {0x6312, 0x0300},     {0x6313, 0x0300},
};

// ---- the firmware each product is expected to run ----

struct Language {
    const char* code; // lower case
    uint32_t hash;
};

// What a product's firmware package carries and a current device reports. Fields a row does not
// compare are marked by the flags.
struct Firmware {
    uint16_t productId;
    uint32_t releaseId;
    bool hasBuild;
    uint8_t releaseBuild; // low byte
    bool hasVariant;
    uint8_t releaseVariant;
    bool needsPower4;
    bool userInterface;        // carries a user-interface image; boot-loader and image hashes compared
    bool languageData;         // language hash compared
    bool fontsAndTranslations; // separate fonts and translations packages
    bool fpgaByHardware;       // FPGA image chosen by the hardware version
    bool shortRelease;         // release text without a build field
    uint32_t fsblHash;
    uint32_t uixHash;
    uint32_t fontsHash;
    uint32_t translationsHash;
    Language languages[3]; // language files (code null after the last)
};

constexpr Firmware kFirmware[15] = {
    {kSwitcherA1, 0x00000310, true, 0x2A, true, 0x01, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {kSwitcherA2, 0x00000310, true, 0x2A, true, 0x02, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {kSwitcherB, 0x00000305, true, 0x11, true, 0x01, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {kSwitcherC, 0x00000402, true, 0x07, true, 0x03, false, false, false, false, true, false, 0, 0, 0, 0, {}},
    {kSwitcherD, 0x00000402, true, 0x07, true, 0x04, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {0x6311, 0x00000501, true, 0x30, true, 0x01, false, true, true, false, false, false, 0x5A110001, 0x71C00001, 0, 0,
     {{"en-us", 0xE1000001}, {"de-de", 0xD1000001}, {"ja-jp", 0x0A000001}}},
    {0x6312, 0x00000501, true, 0x30, true, 0x02, false, true, true, false, false, false, 0x5A120001, 0x71C00002, 0, 0,
     {{"en-us", 0xE1000002}, {"fr-fr", 0xF1000002}, {nullptr, 0}}},
    {0x6313, 0x00000502, true, 0x04, true, 0x01, true, true, false, true, false, false, 0x5A130001, 0x71C00003, 0xF0E10001,
     0x7E000001, {}},
    {0x6321, 0x00000420, true, 0x12, true, 0x01, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {0x6322, 0x00000420, true, 0x12, true, 0x02, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {kPanel1, 0x00000207, true, 0x05, false, 0, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {kPanel2, 0x00000207, true, 0x05, false, 0, false, false, false, false, false, false, 0, 0, 0, 0, {}},
    {0x6301, 0x00000503, true, 0x09, true, 0x01, false, true, true, false, false, false, 0x5A010001, 0x71C00004, 0, 0,
     {{"en-us", 0xE1000004}, {"es-es", 0x5E000004}, {nullptr, 0}}},
    {0x6302, 0x00000503, true, 0x09, true, 0x02, false, true, true, false, false, false, 0x5A020001, 0x71C00005, 0, 0,
     {{"en-us", 0xE1000005}, {"it-it", 0x17000005}, {"de-de", 0xD1000005}}},
    {kButtonPanel, 0x00000106, false, 0, true, 0x20, false, false, false, false, false, true, 0, 0, 0, 0, {}},
};

// Register-level versions of the controllers (FPGA version, CPU version, CPU checksum).
struct RegisterFirmware {
    uint16_t productId;
    uint16_t fpgaVersion;
    bool compareCpuVersion;
    uint8_t cpuVersion;
    uint32_t cpuChecksum;
};

constexpr RegisterFirmware kRegisterFirmware[12] = {
    {kSwitcherA1, 0x0310, true, 0, 0x9C3A0001}, {kSwitcherA2, 0x0310, true, 0, 0x9C3A0002},
    {kSwitcherB, 0x0305, true, 0, 0x9C3A0003},  {kSwitcherC, 0x0402, true, 0, 0x9C3A0004},
    {kSwitcherD, 0x0402, true, 255, 0x9C3A0005}, {0x6311, 0x0501, true, 0, 0x9C3A0011},
    {0x6312, 0x0501, true, 0, 0x9C3A0012},      {0x6313, 0x0502, true, 0, 0x9C3A0013},
    {0x6321, 0x0420, true, 0, 0x9C3A0021},      {0x6322, 0x0420, true, 0, 0x9C3A0022},
    {0x6301, 0x0503, false, 0, 0x9C3A0031},     {0x6302, 0x0503, false, 0, 0x9C3A0032},
};

// The newer controllers: the products with a Zynq processor behind the controller, the ones whose
// language data is compared, the power-delivery product, and the expected checksum of the
// controller application.
constexpr uint16_t kZynqUsbProducts[5] = {0x6311, 0x6312, 0x6313, 0x6301, 0x6302};
constexpr uint16_t kLanguageBlobProducts[4] = {0x6311, 0x6312, 0x6301, 0x6302};
constexpr uint16_t kPowerDeliveryProduct = 0x6313;
constexpr uint32_t kPowerDeliveryVersion = 4;

struct XmegaChecksum {
    uint16_t productId;
    uint32_t checksum;
};

constexpr XmegaChecksum kXmegaChecksums[5] = {
    {0x6321, 0xC5E40021}, {0x6322, 0xC5E40022}, {0x6311, 0xC5E40011}, {0x6312, 0xC5E40012}, {0x6313, 0xC5E40013},
};

// The length of the first-stage boot loader of the Zynq products and where its two copies lie.
constexpr uint32_t kFsblLength = 0x40000;
constexpr uint32_t kFsblCopyAddress[2] = {0, 0x40000};

// The maker's locally administered three-byte MAC prefix.
constexpr uint8_t kMacPrefix[3] = {0x02, 0x1C, 0x7A};

// Switcher model names the controllers report.
struct SwitcherName {
    uint16_t productId;
    const char* name;
};

constexpr SwitcherName kSwitcherNames[10] = {
    {kSwitcherA1, "IXOR Classic 1 M/E"}, {kSwitcherA2, "IXOR Classic 2 M/E"}, {kSwitcherB, "IXOR Compact"},
    {kSwitcherC, "IXOR Studio Classic"}, {kSwitcherD, "IXOR Studio Classic HD"}, {0x6311, "IXOR Live"},
    {0x6312, "IXOR Live Pro"},           {0x6313, "IXOR Live Studio"},     {0x6321, "IXOR Vision 1 M/E"},
    {0x6322, "IXOR Vision 2 M/E"},
};

// ---- look-ups ----

template <typename Row, size_t N> constexpr const Row* Find(const Row (&rows)[N], uint16_t productId)
{
    for (size_t i = 0; i < N; ++i)
        if (rows[i].productId == productId)
            return &rows[i];
    return nullptr;
}

template <size_t N> constexpr bool Contains(const uint16_t (&ids)[N], uint16_t productId)
{
    for (size_t i = 0; i < N; ++i)
        if (ids[i] == productId)
            return true;
    return false;
}

// The model id a revision takes its firmware from (the id itself when it is no revision).
constexpr uint16_t NewestProductId(uint16_t productId)
{
    const Revision* r = Find(kRevisions, productId);
    return r ? r->modelId : productId;
}

} // namespace LegacyProducts
} // namespace Vyn
