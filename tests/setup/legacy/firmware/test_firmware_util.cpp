// The firmware rules of the legacy products against packages written from the product table:
// version texts, currency for every case, package and language files, resource hashes, EEPROM
// framing and damaged packages.
#include "FirmwareUpdateUtil.h"
#include "LegacyPackages.h"
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Vyn::LegacyProducts;
using legacypackages::Folder;

namespace {

// Formats a table row as the packed hex text that `parseReleaseVersion` takes. Short-release
// products get 8 id digits and 2 variant digits, the rest also 4 build digits in between. Id 256,
// build 42 and variant 5 give "00000100002a05" in the long form. The zero padding matters because
// the fields have no separators and are found by position.
std::string releaseText(const Firmware& f)
{
    // The longest text is 14 digits plus the terminator, so 32 bytes leave room.
    char text[32];
    if (f.shortRelease)
        std::snprintf(text, sizeof text, "%08x%02x", f.releaseId, f.releaseVariant);
    else
        std::snprintf(text, sizeof text, "%08x%04x%02x", f.releaseId, f.releaseBuild, f.releaseVariant);
    return text;
}

// What a device running the table's firmware reports.
SoftwareVersion currentVersion(const Firmware& f, const char* language = "en-US")
{
    SoftwareVersion v;
    std::string release = releaseText(f);
    char internal[256];
    // Products with fonts and translations report the translations hash in the LANGUAGE token.
    // Other products start from 0 and take the hash of the row whose code matches below.
    uint32_t languageHash = f.fontsAndTranslations ? f.translationsHash : 0;
    for (const Language& l : f.languages)
        if (l.code && QString::fromLatin1(l.code) == QString::fromLatin1(language).toLower())
            languageHash = l.hash;
    // The LANGUAGE value is the code followed directly by eight hex digits, as in "en-US000000ff".
    // The %08x padding has to stay, since nothing else marks where the code ends. There is also no
    // semicolon after the last token, because a trailing one makes the parse fail.
    std::snprintf(internal, sizeof internal, "FSBL:%x;UIX:%x;LANGUAGE:%s%08x;POWER:%x;FONTS:%x;VERSION:%s", f.fsblHash,
                  f.uixHash, language, languageHash, f.needsPower4 ? 4 : 0, f.fontsHash, release.c_str());
    EXPECT_TRUE(v.parse(f.productId, release.data(), internal)) << release << " " << internal;
    return v;
}

// Fixture for tests that read the package folder. The folder is one shared instance, so whatever a
// test overwrites or deletes is put back in TearDown, which also runs after a fatal assertion in
// the test body.
struct LegacyFirmware : testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(Folder::instance().ok()) << Folder::instance().why(); }
    void TearDown() override { Folder::instance().restore(); }
};

} // namespace

// Checks the parsers for both texts separately from the currency rules. A failed parse keeps the
// fields it read before the bad part, so callers have to look at the return value and not at
// whether fields are filled.
TEST(SoftwareVersionParse, ReleaseAndInternalVersionTexts)
{
    struct Case {
        uint16_t product;
        const char* release;
        bool ok;
        uint32_t id, build, variant;
    };
    // The long form reads 8, 4 and 2 digits: "00000100002a05" is 0x100 = 256, 0x2a = 42 and 5. In
    // "0000010000zz05" the id is kept, the build fails, and the valid "05" after it is not taken.
    // The button panel uses the short form without a build, where "0000010020" gives 256 and
    // variant 0x20 = 32.
    const Case cases[] = {
        {kSwitcherA1, "00000100002a05", true, 256, 42, 5},
        {kSwitcherA1, "0000010", false, 0, 0, 0},
        {kSwitcherA1, "", false, 0, 0, 0},
        {kSwitcherA1, "000001zz002a05", false, 0, 0, 0},
        {kSwitcherA1, "00000100002a", false, 256, 42, 0},
        {kSwitcherA1, "0000010000zz05", false, 256, 0, 0},
        {kButtonPanel, "0000010020", true, 256, 0, 32},
        {kButtonPanel, "00000100", false, 256, 0, 0},
    };
    for (const Case& c : cases) {
        SoftwareVersion v;
        // `parseReleaseVersion` receives no product, so the id must be set first; it decides
        // between the long and the short layout.
        v.productId = c.product;
        std::string text = c.release;
        EXPECT_EQ(v.parseReleaseVersion(text.data()), c.ok) << c.release;
        EXPECT_EQ(v.releaseId, c.id) << c.release;
        EXPECT_EQ(v.releaseBuild, c.build) << c.release;
        EXPECT_EQ(v.releaseVariant, c.variant) << c.release;
    }
    SoftwareVersion none;
    EXPECT_FALSE(none.parseReleaseVersion(nullptr));

    SoftwareVersion v;
    // The last eight characters of the language value are the hash, 0xff = 255, and the rest is
    // the code, which is stored in lower case.
    std::string internal = "FSBL:ff;LANGUAGE:en-US000000ff";
    EXPECT_TRUE(v.parseInternalVersion(internal.data()));
    EXPECT_EQ(v.fsblHash, 255u);
    EXPECT_EQ(v.languageCode, QStringLiteral("en-us"));
    EXPECT_EQ(v.languageHash, 255u);

    SoftwareVersion trailing;
    // A trailing semicolon fails the parse, although both hashes before it have been stored.
    internal = "FSBL:ff;UIX:12;";
    EXPECT_FALSE(trailing.parseInternalVersion(internal.data()));
    EXPECT_EQ(trailing.fsblHash, 255u);
    EXPECT_EQ(trailing.uixHash, 0x12u);
    SoftwareVersion colons;
    // A token holds one name and one value, so a second colon is refused.
    internal = "FSBL:ff:1";
    EXPECT_FALSE(colons.parseInternalVersion(internal.data()));
    SoftwareVersion empty;
    internal = "";
    EXPECT_FALSE(empty.parseInternalVersion(internal.data()));
    EXPECT_FALSE(empty.parseInternalVersion(nullptr));

    // An unknown token is ignored instead of landing in the boot-loader hash.
    SoftwareVersion unknown;
    // A known token with an unreadable value does not fail the parse: "zz" leaves the fonts hash
    // at 0. VERSION is kept as text and not read as a number.
    internal = "FSBL:10;BOGUS:99;POWER:4;VERSION:1.2;FONTS:zz";
    EXPECT_TRUE(unknown.parseInternalVersion(internal.data()));
    EXPECT_EQ(unknown.fsblHash, 0x10u);
    EXPECT_EQ(unknown.powerVersion, 4u);
    EXPECT_EQ(unknown.versionText, QStringLiteral("1.2"));
    EXPECT_EQ(unknown.fontsHash, 0u);
    EXPECT_FALSE(unknown.tokens.contains(QStringLiteral("BOGUS")));

    // `parseHex` returns 0 for text that is not hex, for empty text and for values beyond 32 bits
    // such as the nine digits here. A result of 0 therefore does not tell a bad text from a real
    // zero.
    EXPECT_EQ(parseHex(QStringLiteral("ff")), 255u);
    EXPECT_EQ(parseHex(QStringLiteral("x1")), 0u);
    EXPECT_EQ(parseHex(QString()), 0u);
    EXPECT_EQ(parseHex(QStringLiteral("123456789")), 0u);
}

// The packed release a network unit reports is shown as the release it names; texts in any other
// form (a USB unit's own version text, a damaged packed text) are shown as they came.
TEST(SoftwareVersionParse, PackedReleaseIsShownAsARelease)
{
    // The id holds the release as major in the bits above the low byte, then one hex digit each
    // for minor and patch: 0x1a23 is 26.2.3. The build is shown in decimal, so 00ff becomes 255,
    // and the variant is left out. The length must fit the product: 14 digits on a button panel,
    // or 13 and 15 on a long-form product, come back unchanged.
    const struct {
        uint16_t product;
        const char* text;
        const char* shown;
    } cases[] = {
        {0x6311, "00000501003001", "5.0.1 (build 48)"},
        {kSwitcherA1, "00000310002a01", "3.1.0 (build 42)"},
        {kSwitcherA1, "00001a2300ff01", "26.2.3 (build 255)"},
        {kButtonPanel, "0000010620", "1.0.6"},
        {kButtonPanel, "00000106002a01", "00000106002a01"},
        {0x6311, "6.2.1", "6.2.1"},
        {0x6311, "0000050100300", "0000050100300"},
        {0x6311, "000005010030011", "000005010030011"},
        {0x6311, "0000050z003001", "0000050z003001"},
        {0x6311, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoftwareVersion::releaseForDisplay(c.product, QString::fromLatin1(c.text)), QString::fromLatin1(c.shown))
            << c.text;
}

// Rules that depend on nothing but their arguments, so this test needs no package folder and does
// not use the fixture.
TEST(FirmwareRules, EepromFramingAndOtherRules)
{
    QByteArray out;
    const Vyn::Vovuvazar::ProgramType eeprom = Vyn::Vovuvazar::kProgramEeprom, fpga = Vyn::Vovuvazar::kProgramFpga;
    EXPECT_TRUE(FirmwareUpdateUtil::prepareEEPROMData(QByteArray("\x01\x02\x03", 3), out, eeprom));
    // An EEPROM image is framed with a four-byte big-endian length in front and a one-byte sum of
    // the data behind: length 3, then 1 + 2 + 3 = 6. The explicit size 8 is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(out, QByteArray("\x00\x00\x00\x03\x01\x02\x03\x06", 8));
    EXPECT_TRUE(FirmwareUpdateUtil::prepareEEPROMData(QByteArray("\x01\x02\x03", 3), out, fpga));
    // Other program types pass through unframed. The same output array is used again, which also
    // shows that earlier content is replaced and not appended to.
    EXPECT_EQ(out, QByteArray("\x01\x02\x03", 3));
    EXPECT_TRUE(FirmwareUpdateUtil::prepareEEPROMData(QByteArray(), out, eeprom));
    // Empty data still gets a frame: four zero length bytes and a zero sum.
    EXPECT_EQ(out, QByteArray(5, '\0'));
    // 300 bytes need more than one length byte (0x012C) and overflow the sum: 300 * 255 = 76500,
    // of which the low byte 0xD4 is kept.
    QByteArray big(300, char(0xFF));
    EXPECT_TRUE(FirmwareUpdateUtil::prepareEEPROMData(big, out, eeprom));
    EXPECT_EQ(out.left(4), QByteArray("\x00\x00\x01\x2C", 4));
    EXPECT_EQ(uint8_t(out.back()), uint8_t((300 * 0xFF) & 0xFF));

    EXPECT_EQ(FirmwareUpdateUtil::getEthernetConnectionTimeoutMs(kSwitcherA1), 3000);
    EXPECT_EQ(FirmwareUpdateUtil::getEthernetConnectionTimeoutMs(kPanel1), 3000);
    EXPECT_EQ(FirmwareUpdateUtil::getEthernetConnectionTimeoutMs(kButtonPanel), 10000);
    // The blob follows the major byte of the device version, 0x0105 giving 1 and 0x0200 giving 2.
    // The other switcher asked here gets 0.
    EXPECT_EQ(FirmwareUpdateUtil::getFpgaBlobVersionForDeviceVersion(kSwitcherC, 0x0105), 1u);
    EXPECT_EQ(FirmwareUpdateUtil::getFpgaBlobVersionForDeviceVersion(kSwitcherC, 0x0200), 2u);
    EXPECT_EQ(FirmwareUpdateUtil::getFpgaBlobVersionForDeviceVersion(kSwitcherA1, 0x0100), 0u);
    EXPECT_EQ(FirmwareUpdateUtil::getNewestProductId(0x6325), 0x6322);
    // An id without a newer product is returned unchanged, while an unknown product has an empty
    // package name.
    EXPECT_EQ(FirmwareUpdateUtil::getNewestProductId(0x1234), 0x1234);
    EXPECT_EQ(FirmwareUpdateUtil::getFullProductId(0x6311), 0x3A7C6311u);
    EXPECT_EQ(FirmwareUpdateUtil::packageFileName(0x6001), QStringLiteral("data-6001.bin"));
    EXPECT_EQ(FirmwareUpdateUtil::packageFileName(0x1234), QString());
}

// Ties the table, the version parser and the packages together: for each row, the version built
// from the table must be current, and the hashes and image bytes read from the package must equal
// what the row and the folder hold.
TEST_F(LegacyFirmware, EveryProductIsCurrentWithWhatTheTableExpects)
{
    for (const Firmware& f : kFirmware) {
        SCOPED_TRACE(f.productId);
        const SoftwareVersion v = currentVersion(f);
        EXPECT_TRUE(FirmwareUpdateUtil::isFirmwareUpToDate(f.productId, v));
        EXPECT_TRUE(FirmwareUpdateUtil::isLanguageBlobUpToDate(f.productId, v));
        EXPECT_TRUE(FirmwareUpdateUtil::isFontsPackageUpToDate(f.productId, v));
        EXPECT_TRUE(FirmwareUpdateUtil::isTranslationPackageUpToDate(f.productId, v));
        ResourceList list;
        ASSERT_TRUE(FirmwareUpdateUtil::getFirmwareList(f.productId, list, true));
        EXPECT_EQ(FirmwareUpdateUtil::extractFsblHash(list), f.fsblHash);
        EXPECT_EQ(FirmwareUpdateUtil::extractUixHash(f.productId, list), f.uixHash);
        EXPECT_EQ(FirmwareUpdateUtil::extractFontsHash(f.productId, list), f.fontsHash);
        EXPECT_EQ(FirmwareUpdateUtil::extractTranslationsHash(f.productId, list), f.translationsHash);
        for (auto* r : list) {
            // Picks the source image for a resource. Target 255 is tested first and wins over the
            // resource id. Ids 3 to 6 name fixed images and what remains is FPGA data, where
            // products with FPGA data by hardware have two images chosen by the resource version.
            const auto& image = Folder::instance().image(f.productId, r->targetId == 255 ? "fsbl" : r->resourceId == 3 ? "xmega"
                                                                                 : r->resourceId == 4 ? "uix"
                                                                                 : r->resourceId == 5 ? "fonts"
                                                                                 : r->resourceId == 6 ? "translations"
                                                                                 : f.fpgaByHardware ? (r->version == 1 ? "fpga1" : "fpga2")
                                                                                                    : "fpga");
            // The sizes must match before the comparison below, which reads `image.size()` bytes
            // from the resource.
            ASSERT_EQ(r->getResourceDataLength(), image.size());
            EXPECT_EQ(std::memcmp(r->getResourceData(), image.data(), image.size()), 0);
        }
        // The caller owns the resources in the list and has to free them for each product.
        VynFirmwarePackage::FreeResourceList(list);
    }
}

// Changes one field of a current version at a time and checks all four currency answers, so a
// change that spills over into another answer is noticed too.
TEST_F(LegacyFirmware, OutdatedFirmwareLanguageFontsTranslationsAndHardware)
{
    const Firmware& live = *Find(kFirmware, uint16_t(0x6311));
    const Firmware& studio = *Find(kFirmware, kPowerDeliveryProduct);
    const Firmware& classic = *Find(kFirmware, kSwitcherA1);
    struct Case {
        const char* what;
        const Firmware* f;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(SoftwareVersion&);
        bool firmware, language, fonts, translations;
    };
    // Only the low byte of the build counts: flipping bit 0 makes the firmware outdated, setting
    // 0x100 does not. A language hash change affects the language answer on the live product but
    // the translations answer on the studio one, which reports its translations hash in that
    // field. A language code without a file counts as outdated language data.
    const Case cases[] = {
        {"release id", &classic, [](SoftwareVersion& v) { v.releaseId++; }, false, true, true, true},
        {"build", &classic, [](SoftwareVersion& v) { v.releaseBuild ^= 1; }, false, true, true, true},
        {"build high byte ignored", &classic, [](SoftwareVersion& v) { v.releaseBuild |= 0x100; }, true, true, true, true},
        {"variant", &classic, [](SoftwareVersion& v) { v.releaseVariant ^= 1; }, false, true, true, true},
        {"boot loader", &live, [](SoftwareVersion& v) { v.fsblHash ^= 1; }, false, true, true, true},
        {"user interface", &live, [](SoftwareVersion& v) { v.uixHash ^= 1; }, false, true, true, true},
        {"language", &live, [](SoftwareVersion& v) { v.languageHash ^= 1; }, true, false, true, true},
        {"language without file", &live, [](SoftwareVersion& v) { v.languageCode = QStringLiteral("xx-yy"); }, true, false, true, true},
        {"power", &studio, [](SoftwareVersion& v) { v.powerVersion = 3; }, false, true, true, true},
        {"fonts", &studio, [](SoftwareVersion& v) { v.fontsHash ^= 1; }, true, true, false, true},
        {"translations", &studio, [](SoftwareVersion& v) { v.languageHash ^= 1; }, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoftwareVersion v = currentVersion(*c.f);
        c.change(v);
        EXPECT_EQ(FirmwareUpdateUtil::isFirmwareUpToDate(c.f->productId, v), c.firmware);
        EXPECT_EQ(FirmwareUpdateUtil::isLanguageBlobUpToDate(c.f->productId, v), c.language);
        EXPECT_EQ(FirmwareUpdateUtil::isFontsPackageUpToDate(c.f->productId, v), c.fonts);
        EXPECT_EQ(FirmwareUpdateUtil::isTranslationPackageUpToDate(c.f->productId, v), c.translations);
    }
    // A device version above the supported hardware may not be updated.
    unsigned short supported = 0;
    ASSERT_TRUE(GetDeviceVersion(kSwitcherA1, &supported));
    EXPECT_TRUE(VisibleIxor::updatePermitted(kSwitcherA1, supported));
    // Adding 0x100 raises the major byte of the device version by one.
    EXPECT_FALSE(VisibleIxor::updatePermitted(kSwitcherA1, uint16_t(supported + 0x100)));
    EXPECT_TRUE(VisibleIxor::updatePermitted(0x6321, 0x7F00));

    // A product without a row: no package, outdated firmware, current language data.
    SoftwareVersion v;
    ResourceList list;
    // The marker shows that a failed call leaves the caller's list as it was, neither cleared nor
    // extended. It is freed together with the list.
    auto* marker = new VynFirmwarePackage::Resource;
    list.push_back(marker);
    EXPECT_FALSE(FirmwareUpdateUtil::getFirmwareList(0x1234, list, false));
    EXPECT_EQ(list.size(), 1u);
    VynFirmwarePackage::FreeResourceList(list);
    EXPECT_FALSE(FirmwareUpdateUtil::isFirmwareUpToDate(0x1234, v));
    EXPECT_TRUE(FirmwareUpdateUtil::isLanguageBlobUpToDate(0x1234, v));
    EXPECT_TRUE(FirmwareUpdateUtil::isFontsPackageUpToDate(0x1234, v));
    EXPECT_TRUE(FirmwareUpdateUtil::isTranslationPackageUpToDate(0x1234, v));
}

// The release text is good in the first loop and the internal text in the second, so each loop
// tests one kind of damage.
TEST_F(LegacyFirmware, MalformedVersionTextsNeverReadAsCurrent)
{
    const Firmware& live = *Find(kFirmware, uint16_t(0x6311));
    const std::string good = releaseText(live);
    // "UIX:71c0" is well formed but a different number, so it has to be caught by the currency
    // check. The last text has a language code without its eight hash digits.
    const char* internals[] = {"FSBL:5a110001;UIX:71c00001;", "FSBL:5a110001:1;UIX:71c00001", "FSBL5a110001;UIX:71c00001",
                               "FSBL:5a110001;UIX:71c0", "", "LANGUAGE:en-us;FSBL:5a110001;UIX:71c00001"};
    for (const char* internal : internals) {
        SCOPED_TRACE(internal);
        SoftwareVersion v;
        std::string release = good, text = internal;
        const bool parsed = v.parse(live.productId, release.data(), text.data());
        // Either stage may reject the text. The currency checks run only if the parse succeeded.
        EXPECT_FALSE(parsed && FirmwareUpdateUtil::isFirmwareUpToDate(live.productId, v)
                     && FirmwareUpdateUtil::isLanguageBlobUpToDate(live.productId, v));
    }
    for (const char* release : {"0000050", "00000501003", "zzzzzzzz003001", ""}) {
        SoftwareVersion v;
        std::string r = release, text = "FSBL:5a110001;UIX:71c00001";
        EXPECT_FALSE(v.parse(live.productId, r.data(), text.data())) << release;
        // Here the check runs even after the failed parse: fields left over from a damaged release
        // text must not add up to a current version.
        EXPECT_FALSE(FirmwareUpdateUtil::isFirmwareUpToDate(live.productId, v)) << release;
    }
}

TEST_F(LegacyFirmware, LanguageFilesAndTheUpdateLanguage)
{
    QStringList codes = FirmwareUpdateUtil::getLanguageList(0x6302);
    // Sorted so that the comparison does not depend on the order in which files are found.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"de-de", "en-us", "it-it"}));
    EXPECT_TRUE(FirmwareUpdateUtil::getLanguageList(kSwitcherA1).isEmpty());
    // `getLanguageFiles` does take a pattern, unlike `getLanguageResource` below.
    EXPECT_EQ(FirmwareUpdateUtil::getLanguageFiles(0x6302, "*").size(), 3);

    ResourceList list;
    ASSERT_TRUE(FirmwareUpdateUtil::getLanguageResource(0x6302, "it-it", list, true));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(FirmwareUpdateUtil::extractLanguageHash(list), 0x17000005u);
    VynFirmwarePackage::FreeResourceList(list);
    // A code that matches two files is refused.
    EXPECT_FALSE(FirmwareUpdateUtil::getLanguageResource(0x6302, "*e*", list, false));
    // The list is reused from above, so this also relies on `FreeResourceList` having emptied it.
    EXPECT_TRUE(list.empty());
    // A code from the device is matched as it stands, never as a pattern over the packages.
    for (const char* code : {"it*", "i?-it", "[i]t-it", "*-it", "*"}) {
        EXPECT_FALSE(FirmwareUpdateUtil::getLanguageResource(0x6302, code, list, false)) << code;
        EXPECT_TRUE(list.empty()) << code;
    }
    ASSERT_TRUE(FirmwareUpdateUtil::getLanguageResource(0x6302, "IT-IT", list, true)) << "letter case as before";
    VynFirmwarePackage::FreeResourceList(list);

    // A language set in the updater wins over the code the device reports, so French is loaded for
    // an English device.
    LanguageUpdater chosen;
    chosen.language = "fr-fr";
    EXPECT_TRUE(chosen.getLanguageList(0x6312, "en-us"));
    ASSERT_EQ(chosen.resources.size(), 1u);
    EXPECT_EQ(chosen.resources.front()->hash, 0xF1000002u);
    VynFirmwarePackage::FreeResourceList(chosen.resources);

    // An explicit choice without a file fails and does not fall back to another language.
    LanguageUpdater missing;
    missing.language = "ja-jp";
    EXPECT_FALSE(missing.getLanguageList(0x6312, "en-us"));
    EXPECT_TRUE(missing.resources.empty());

    // The same code coming from the device, with no choice made, still succeeds with one resource
    // of another language.
    LanguageUpdater fallback;
    EXPECT_TRUE(fallback.getLanguageList(0x6312, "ja-jp"));
    ASSERT_EQ(fallback.resources.size(), 1u);
    EXPECT_EQ(fallback.resources.front()->hash, 0xE1000002u);
    VynFirmwarePackage::FreeResourceList(fallback.resources);
}

// Damages one package in several ways and expects the list, the currency check and the problem
// text to agree that it is unusable.
TEST_F(LegacyFirmware, DamagedPackagesAreRefused)
{
    auto& folder = Folder::instance();
    const Firmware& live = *Find(kFirmware, uint16_t(0x6311));
    const QString name = FirmwareUpdateUtil::packageFileName(live.productId);
    const QByteArray original = folder.read(name);
    // Makes sure that 72 bytes is a real truncation and that the middle byte lies well inside the
    // file.
    ASSERT_GT(original.size(), 1000);
    QByteArray flipped = original;
    // Flips a single bit and keeps the size, so a length check alone would not notice it. Writing
    // to the copy detaches it, leaving `original` intact for the restore at the end.
    flipped[original.size() / 2] = char(flipped[original.size() / 2] ^ 0x40);
    const QByteArray damaged[] = {original.left(72), original.left(original.size() - 1), flipped, QByteArray()};
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(folder.overwrite(name, bytes));
        ResourceList list;
        // Both values of the last argument are tried, since damage has to be refused in either
        // mode.
        EXPECT_FALSE(FirmwareUpdateUtil::getFirmwareList(live.productId, list, true));
        EXPECT_FALSE(FirmwareUpdateUtil::getFirmwareList(live.productId, list, false));
        EXPECT_TRUE(list.empty());
        // The version matches the table exactly, yet firmware is not reported as current while its
        // package cannot be read.
        EXPECT_FALSE(FirmwareUpdateUtil::isFirmwareUpToDate(live.productId, currentVersion(live)));
        EXPECT_TRUE(FirmwareUpdateUtil::packageProblem(live.productId).startsWith("The firmware package data-6311.bin cannot be used: "))
            << FirmwareUpdateUtil::packageProblem(live.productId).toStdString();
    }
    folder.restore();
    // An empty problem text means that the package is usable.
    EXPECT_EQ(FirmwareUpdateUtil::packageProblem(live.productId), QString());
    QFile::remove(folder.file(name));
    ResourceList list;
    EXPECT_FALSE(FirmwareUpdateUtil::getFirmwareList(live.productId, list, false));
    EXPECT_EQ(FirmwareUpdateUtil::packageProblem(live.productId),
              QStringLiteral("The firmware package data-6311.bin cannot be used: file access failed."));
    EXPECT_EQ(FirmwareUpdateUtil::packageProblem(0x1234), QStringLiteral("No firmware package is known for product 1234."));
    ASSERT_TRUE(folder.overwrite(name, original)); // back for the tests after this one
    EXPECT_TRUE(FirmwareUpdateUtil::getFirmwareList(live.productId, list, false));
    VynFirmwarePackage::FreeResourceList(list);
}
