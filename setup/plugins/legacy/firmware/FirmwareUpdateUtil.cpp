#include "FirmwareUpdateUtil.h"

#include "VisibleIxor.h"
#include "VynLegacyProducts.h"
#include "VynProducts.h"

#include <QDir>

#include <map>

using namespace Vyn::LegacyProducts;
using VynFirmwarePackage::FreeResourceList;
using VynFirmwarePackage::Resource;
using VynResourceFinder::ResourceDescription;

const char* const FirmwareUpdateUtil::kLanguageFilePrefix = "data-";
const char* const FirmwareUpdateUtil::kLanguageFileSuffix = ".bin";
const QString LanguageUpdater::kDefaultLanguage = QStringLiteral("en-us");

namespace {

// The package of each product, built once at load.
std::map<uint16_t, ResourceDescription>& packages()
{
    static std::map<uint16_t, ResourceDescription> descriptions = [] {
        std::map<uint16_t, ResourceDescription> m;
        for (const Firmware& f : kFirmware)
            m.emplace(f.productId, ResourceDescription(FirmwareUpdateUtil::packageFileName(f.productId).toStdString()));
        return m;
    }();
    return descriptions;
}
[[maybe_unused]] const bool kPackagesBuilt = (packages(), true);

const Firmware* row(unsigned short productId) { return Find(kFirmware, productId); }

bool isHexText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

// Reads a field of exactly `width` hex digits at `at`; false (and 0) when it is no number.
bool hexField(const QString& text, int at, int width, uint32_t& value)
{
    const QString field = text.mid(at, width);
    value = 0;
    if (field.size() != width || !isHexText(field))
        return false;
    value = parseHex(field);
    return true;
}

const Resource* first(const ResourceList& list, bool (*match)(const Resource*))
{
    for (const Resource* r : list)
        if (r && match(r))
            return r;
    return nullptr;
}

unsigned hashOf(const Resource* r) { return r ? r->hash : 0; }

unsigned typeHash(const ResourceList& list, uint8_t type)
{
    for (const Resource* r : list)
        if (r && r->resourceId == type)
            return r->hash;
    return 0;
}

// Reads a product's package headers and answers what `f` finds in them; false when the package
// cannot be read.
template <typename F> bool withHeaders(unsigned short productId, F&& f)
{
    ResourceList list;
    if (!FirmwareUpdateUtil::getFirmwareList(productId, list, false))
        return false;
    const bool answer = f(list);
    FreeResourceList(list);
    return answer;
}

} // namespace

// ---- SoftwareVersion ----

SoftwareVersion::SoftwareVersion()
{
    tokens.insert(QStringLiteral("FSBL"), Fsbl);
    tokens.insert(QStringLiteral("UIX"), Uix);
    tokens.insert(QStringLiteral("LANGUAGE"), Language);
    tokens.insert(QStringLiteral("POWER"), Power);
    tokens.insert(QStringLiteral("VERSION"), Version);
    tokens.insert(QStringLiteral("FONTS"), Fonts);
}

unsigned parseHex(const QString& text)
{
    if (!isHexText(text))
        return 0;
    bool ok = false;
    const unsigned value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

bool SoftwareVersion::parse(unsigned short id, char* releaseVersion, char* internalVersions)
{
    productId = id;
    return parseReleaseVersion(releaseVersion) && parseInternalVersion(internalVersions);
}

bool SoftwareVersion::parseReleaseVersion(char* text)
{
    const QString t = text ? QString::fromLatin1(text) : QString();
    if (!hexField(t, 0, 8, releaseId))
        return false;
    const Firmware* f = row(productId);
    if (f && f->shortRelease)
        return hexField(t, 8, 2, releaseVariant);
    if (!hexField(t, 8, 4, releaseBuild))
        return false;
    return hexField(t, 12, 2, releaseVariant);
}

QString SoftwareVersion::releaseForDisplay(unsigned short id, const QString& text)
{
    const Firmware* f = row(id);
    const bool shortLayout = f && f->shortRelease;
    if (text.size() != (shortLayout ? 10 : 14) || !isHexText(text))
        return text;
    SoftwareVersion v;
    v.productId = id;
    QByteArray packed = text.toLatin1();
    if (!v.parseReleaseVersion(packed.data()))
        return text;
    const QString release = QStringLiteral("%1.%2.%3")
                                .arg(QString::number(v.releaseId >> 8), QString::number((v.releaseId >> 4) & 0xF),
                                     QString::number(v.releaseId & 0xF));
    if (shortLayout)
        return release;
    return QStringLiteral("%1 (build %2)").arg(release, QString::number(v.releaseBuild));
}

bool SoftwareVersion::parseInternalVersion(char* text)
{
    const QString t = text ? QString::fromLatin1(text) : QString();
    const QStringList items = t.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString& item : items)
        if (!parseVersion(item))
            return false;
    return true;
}

bool SoftwareVersion::parseVersion(const QString& item)
{
    const QStringList parts = item.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    const auto token = tokens.constFind(parts[0]);
    // An unknown token is ignored (it must not land in one of the hashes).
    if (token == tokens.constEnd())
        return true;
    const QString& value = parts[1];
    switch (token.value()) {
    case Fsbl:
        fsblHash = parseHex(value);
        break;
    case Uix:
        uixHash = parseHex(value);
        break;
    case Power:
        powerVersion = parseHex(value);
        break;
    case Fonts:
        fontsHash = parseHex(value);
        break;
    case Language:
        languageHash = parseHex(value.right(8));
        languageCode = value.left(qMax(0, value.size() - 8)).toLower();
        break;
    case Version:
        versionText = value;
        break;
    }
    return true;
}

// ---- packages ----

unsigned FirmwareUpdateUtil::getFullProductId(unsigned short productId)
{
    return unsigned(VynProducts::kUSBVendorId) << 16 | productId;
}

QString FirmwareUpdateUtil::packageFileName(unsigned short productId)
{
    if (!row(productId))
        return QString();
    return QStringLiteral("data-%1.bin").arg(productId, 4, 16, QLatin1Char('0'));
}

QString FirmwareUpdateUtil::packageProblem(unsigned short productId)
{
    auto it = packages().find(productId);
    if (it == packages().end())
        return QStringLiteral("No firmware package is known for product %1.").arg(productId, 4, 16, QLatin1Char('0'));
    const QString name = packageFileName(productId);
    VynFirmwarePackage::FirmwareUnpacker unpacker;
    ResourceList list;
    VynFirmwarePackage::ErrorCode status = VynFirmwarePackage::FileAccessFailed;
    if (unpacker.init(it->second.getResourceFile()) == 0)
        status = unpacker.queryHeaders(VynFirmwarePackage::USB, getFullProductId(productId), list);
    const bool empty = list.empty();
    FreeResourceList(list);
    if (status != VynFirmwarePackage::OK)
        return QStringLiteral("The firmware package %1 cannot be used: %2.")
            .arg(name, QString::fromLatin1(VynFirmwarePackage::FirmwarePackageErrorString(status)).toLower());
    if (empty)
        return QStringLiteral("The firmware package %1 holds nothing for this product.").arg(name);
    return QString();
}

bool FirmwareUpdateUtil::getFirmwareList(unsigned short productId, ResourceList& list, bool withData)
{
    auto it = packages().find(productId);
    if (it == packages().end())
        return false;
    return getFirmwares(it->second, getFullProductId(productId), list, withData);
}

bool FirmwareUpdateUtil::getFirmwares(ResourceDescription& description, unsigned fullId, ResourceList& list,
                                      bool withData)
{
    VynFirmwarePackage::FirmwareUnpacker unpacker;
    if (unpacker.init(description.getResourceFile()) != 0) {
        FreeResourceList(list);
        return false;
    }
    const auto status = withData ? unpacker.queryResources(VynFirmwarePackage::USB, fullId, list)
                                 : unpacker.queryHeaders(VynFirmwarePackage::USB, fullId, list);
    if (status != VynFirmwarePackage::OK || list.empty()) {
        FreeResourceList(list);
        return false;
    }
    return true;
}

// ---- currency ----

bool FirmwareUpdateUtil::isFirmwareUpToDate(unsigned short productId, const SoftwareVersion& version)
{
    const Firmware* f = row(productId);
    if (!f)
        return false;
    if (version.releaseId != f->releaseId)
        return false;
    if (f->hasBuild && (version.releaseBuild & 0xFF) != f->releaseBuild)
        return false;
    if (f->hasVariant && (version.releaseVariant & 0xFF) != f->releaseVariant)
        return false;
    if (f->needsPower4 && version.powerVersion != 4)
        return false;
    return !f->userInterface || checkHash(productId, version);
}

bool FirmwareUpdateUtil::checkHash(unsigned short productId, const SoftwareVersion& version)
{
    return withHeaders(productId, [&](const ResourceList& list) {
        return version.fsblHash == extractFsblHash(list) && version.uixHash == extractUixHash(productId, list);
    });
}

bool FirmwareUpdateUtil::isLanguageBlobUpToDate(unsigned short productId, const SoftwareVersion& version)
{
    const Firmware* f = row(productId);
    return !(f && f->languageData) || checkLanguageHash(productId, version);
}

bool FirmwareUpdateUtil::checkLanguageHash(unsigned short productId, const SoftwareVersion& version)
{
    ResourceList list;
    if (!getLanguageResource(productId, version.languageCode, list, false))
        return false;
    const unsigned hash = extractLanguageHash(list);
    FreeResourceList(list);
    return version.languageHash == hash;
}

bool FirmwareUpdateUtil::isFontsPackageUpToDate(unsigned short productId, const SoftwareVersion& version)
{
    const Firmware* f = row(productId);
    return !(f && f->fontsAndTranslations) || checkFontsHash(productId, version);
}

bool FirmwareUpdateUtil::isTranslationPackageUpToDate(unsigned short productId, const SoftwareVersion& version)
{
    const Firmware* f = row(productId);
    return !(f && f->fontsAndTranslations) || checkTranslationHash(productId, version);
}

bool FirmwareUpdateUtil::checkFontsHash(unsigned short productId, const SoftwareVersion& version)
{
    return withHeaders(productId,
                       [&](const ResourceList& list) { return version.fontsHash == typeHash(list, Vyn::Vovuvazar::kProgramFonts); });
}

bool FirmwareUpdateUtil::checkTranslationHash(unsigned short productId, const SoftwareVersion& version)
{
    return withHeaders(productId, [&](const ResourceList& list) {
        return version.languageHash == typeHash(list, Vyn::Vovuvazar::kProgramTranslations);
    });
}

unsigned FirmwareUpdateUtil::extractFsblHash(const ResourceList& list)
{
    return hashOf(first(list, [](const Resource* r) { return r->targetId == Vyn::Vovuvazar::kFsblChipId; }));
}

unsigned FirmwareUpdateUtil::extractUixHash(unsigned short productId, const ResourceList& list)
{
    const Firmware* f = row(productId);
    return f && f->userInterface ? typeHash(list, Vyn::Vovuvazar::kProgramUix) : 0;
}

unsigned FirmwareUpdateUtil::extractFontsHash(unsigned short productId, const ResourceList& list)
{
    const Firmware* f = row(productId);
    return f && f->fontsAndTranslations ? typeHash(list, Vyn::Vovuvazar::kProgramFonts) : 0;
}

unsigned FirmwareUpdateUtil::extractTranslationsHash(unsigned short productId, const ResourceList& list)
{
    const Firmware* f = row(productId);
    return f && f->fontsAndTranslations ? typeHash(list, Vyn::Vovuvazar::kProgramTranslations) : 0;
}

unsigned FirmwareUpdateUtil::extractLanguageHash(const ResourceList& list)
{
    return list.size() == 1 && list.front() ? list.front()->hash : 0;
}

// ---- other rules ----

int FirmwareUpdateUtil::getEthernetConnectionTimeoutMs(unsigned short productId)
{
    switch (VisibleIxor::categoryForModel(productId)) {
    case VisibleIxor::Switcher:
    case VisibleIxor::Panel:
        return 3000;
    case VisibleIxor::GPITally:
        return 10000;
    default:
        return 0;
    }
}

unsigned FirmwareUpdateUtil::getFpgaBlobVersionForDeviceVersion(unsigned short productId, unsigned short deviceVersion)
{
    const Firmware* f = row(productId);
    if (!f || !f->fpgaByHardware)
        return 0;
    return (deviceVersion >> 8) == 1 ? 1 : 2;
}

unsigned short FirmwareUpdateUtil::getNewestProductId(unsigned short productId) { return NewestProductId(productId); }

bool FirmwareUpdateUtil::prepareEEPROMData(const QByteArray& in, QByteArray& out, const Vyn::Vovuvazar::ProgramType& type)
{
    if (type != Vyn::Vovuvazar::kProgramEeprom) {
        out = in;
        return true;
    }
    const uint32_t n = uint32_t(in.size());
    uint8_t sum = 0;
    for (char c : in)
        sum = uint8_t(sum + uint8_t(c));
    out.clear();
    out.reserve(in.size() + 5);
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    out.append(in);
    out.append(char(sum));
    return true;
}

// ---- languages ----

QStringList FirmwareUpdateUtil::getLanguageFiles(unsigned short productId, const QString& pattern)
{
    const QString folder = QString::fromStdString(ResourceDescription::resourceLocation());
    if (folder.isEmpty())
        return QStringList();
    const QString filter = QLatin1String(kLanguageFilePrefix) + QStringLiteral("%1-").arg(productId, 0, 16) + pattern
                           + QLatin1String(kLanguageFileSuffix);
    return QDir(folder).entryList(QStringList{filter}, QDir::Files, QDir::Name);
}

QStringList FirmwareUpdateUtil::getLanguageList(unsigned short productId)
{
    const QString head = QLatin1String(kLanguageFilePrefix) + QStringLiteral("%1-").arg(productId, 0, 16);
    const int tail = int(qstrlen(kLanguageFileSuffix));
    QStringList codes;
    for (const QString& name : getLanguageFiles(productId, QStringLiteral("*")))
        codes << name.mid(head.size(), name.size() - head.size() - tail);
    return codes;
}

bool FirmwareUpdateUtil::getLanguageResource(unsigned short productId, QString language, ResourceList& list, bool withData)
{
    // The code comes from the device: it is compared with each package's code as text, never
    // used as a pattern ("*" or "[" would match other packages).
    const QString head = QLatin1String(kLanguageFilePrefix) + QStringLiteral("%1-").arg(productId, 0, 16);
    const int tail = int(qstrlen(kLanguageFileSuffix));
    QStringList files;
    for (const QString& name : getLanguageFiles(productId, QStringLiteral("*"))) {
        if (name.mid(head.size(), name.size() - head.size() - tail).compare(language, Qt::CaseInsensitive) == 0)
            files << name;
    }
    if (files.size() != 1)
        return false;
    ResourceDescription description(files.front().toStdString());
    return getFirmwares(description, getFullProductId(productId), list, withData);
}

bool LanguageUpdater::getLanguageList(unsigned short productId, const QString& deviceLanguage)
{
    const QString code = language.isEmpty() ? deviceLanguage : language;
    const bool loaded = FirmwareUpdateUtil::getLanguageResource(productId, code, resources, true);
    if (!loaded && !language.isEmpty())
        return false;
    if (resources.size() == 1)
        return true;
    return FirmwareUpdateUtil::getLanguageResource(productId, kDefaultLanguage, resources, true) && resources.size() == 1;
}
