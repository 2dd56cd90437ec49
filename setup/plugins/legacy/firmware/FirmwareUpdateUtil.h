// Firmware packages of the older products: which package belongs to which product, which
// resources a device takes, whether what a device reports matches the packages, and how EEPROM
// data is framed. SoftwareVersion turns the version texts a network device reports into fields;
// LanguageUpdater picks the language resource an update installs.
//
// Packages are "data-xxxx.bin" (the product id in four lower-case hex digits) in the resource
// folder; language files "data-<hex id>-<code>.bin". Every query uses device id type 1 and the
// vendor id in the upper 16 bits of the device id. The caller owns the resources a list operation
// returns and frees them with VynFirmwarePackage::FreeResourceList. Nothing here throws; a missing
// or damaged package makes every check answer false.
#pragma once

#include "FirmwarePackage.h"
#include "VovuvazarProgramType.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <list>

using ResourceList = std::list<VynFirmwarePackage::Resource*>;

class SoftwareVersion {
public:
    enum VersionToken { Fsbl = 0, Uix = 1, Language = 2, Power = 3, Version = 4, Fonts = 5 };

    SoftwareVersion();

    // Stores the product id, then parses the release text and, when that succeeded, the internal
    // versions. Null texts count as empty.
    bool parse(unsigned short productId, char* releaseVersion, char* internalVersions);
    bool parseReleaseVersion(char* text);
    // "TOKEN:value" items separated by ";"; false at the first item that fails (earlier items stay).
    bool parseInternalVersion(char* text);
    bool parseVersion(const QString& item);
    // A release text in the device's packed form ("00000501003001") as the release it names,
    // "5.0.1 (build 48)": the release id's digits are major (all but the last two), minor and
    // patch. Any other text (a USB unit's "6.2.1") is returned as it stands.
    static QString releaseForDisplay(unsigned short productId, const QString& text);

    uint16_t productId = 0;
    uint32_t releaseBuild = 0;
    uint32_t releaseId = 0;
    uint32_t releaseVariant = 0;
    uint32_t fsblHash = 0;
    uint32_t uixHash = 0;
    uint32_t languageHash = 0;
    uint32_t powerVersion = 0;
    uint32_t fontsHash = 0;
    QString languageCode;
    QString versionText;
    QMap<QString, VersionToken> tokens;
};

// The value of a hexadecimal text, or 0 when it is none (or does not fit 32 bits).
unsigned parseHex(const QString& text);

class FirmwareUpdateUtil {
public:
    static bool getFirmwareList(unsigned short productId, ResourceList& list, bool withData);
    static bool getFirmwares(VynResourceFinder::ResourceDescription& description, unsigned fullId, ResourceList& list,
                             bool withData);
    static unsigned getFullProductId(unsigned short productId);
    // The package file name of a product ("" when it has none).
    static QString packageFileName(unsigned short productId);
    // Why a product's package cannot be used, as a sentence for the update's error report; empty
    // when it reads and holds resources for the product.
    static QString packageProblem(unsigned short productId);

    static bool isFirmwareUpToDate(unsigned short productId, const SoftwareVersion& version);
    static bool isLanguageBlobUpToDate(unsigned short productId, const SoftwareVersion& version);
    static bool isFontsPackageUpToDate(unsigned short productId, const SoftwareVersion& version);
    static bool isTranslationPackageUpToDate(unsigned short productId, const SoftwareVersion& version);
    static bool checkHash(unsigned short productId, const SoftwareVersion& version);
    static bool checkLanguageHash(unsigned short productId, const SoftwareVersion& version);
    static bool checkFontsHash(unsigned short productId, const SoftwareVersion& version);
    static bool checkTranslationHash(unsigned short productId, const SoftwareVersion& version);

    static unsigned extractFsblHash(const ResourceList& list);
    static unsigned extractUixHash(unsigned short productId, const ResourceList& list);
    static unsigned extractFontsHash(unsigned short productId, const ResourceList& list);
    static unsigned extractTranslationsHash(unsigned short productId, const ResourceList& list);
    static unsigned extractLanguageHash(const ResourceList& list);

    static int getEthernetConnectionTimeoutMs(unsigned short productId);
    static unsigned getFpgaBlobVersionForDeviceVersion(unsigned short productId, unsigned short deviceVersion);
    static unsigned short getNewestProductId(unsigned short productId);

    static bool prepareEEPROMData(const QByteArray& in, QByteArray& out, const Vyn::Vovuvazar::ProgramType& type);

    static QStringList getLanguageList(unsigned short productId);
    static QStringList getLanguageFiles(unsigned short productId, const QString& pattern);
    static bool getLanguageResource(unsigned short productId, QString language, ResourceList& list, bool withData);

    static const char* const kLanguageFilePrefix;
    static const char* const kLanguageFileSuffix;
};

class LanguageUpdater {
public:
    enum Content { FirmwareOnly = 0, FirmwareAndLanguage = 1, LanguageOnly = 2 };

    virtual ~LanguageUpdater() = default;

    // Loads the language resource of the update: the chosen language, else the device's, falling
    // back to kDefaultLanguage when no language was chosen.
    bool getLanguageList(unsigned short productId, const QString& deviceLanguage);

    ResourceList resources;
    Content content = FirmwareOnly;
    QString language;
    static const QString kDefaultLanguage;
};
