// The legacy products' packages for the tests: one folder per test process holding the firmware
// and language package of every product in the product table, written by the firmware tests'
// package writer with the versions and hashes the table expects, and the images they carry
// (each image's bytes also come back from image(), so tests can build expected flash contents on
// their own). The folder is the process's resource folder and the digest key is the tests' value.
#pragma once

#include "FirmwareKeys.h"
#include "FirmwarePackage.h"
#include "FirmwareUpdateUtil.h"
#include "OutsideTool.h"
#include "VovuvazarProgramType.h"
#include "VynLegacyProducts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace legacypackages {

using Bytes = std::vector<uint8_t>;

// Makes repeatable images for each row of the product table, writes them as loose blob files with
// a JSON description, and has a Python script turn those into package files in a temporary folder.
// All of this happens in the Folder constructor, on the first call of instance(), so a test asks
// ok() before it relies on a package. The images stay in memory for comparison, and overwrite()
// and restore() let a test damage a package and put it back for the tests that share the folder.
constexpr uint32_t kUixAddress = 0x100000;
constexpr uint32_t kFpgaAddress = 0x80000;

// Gives the same bytes on each call. The Folder constructor hands them both to FirmwareKeys and to
// the script's description, so writing and reading the packages rest on one value.
inline FirmwareKeys::Value sharedValue()
{
    FirmwareKeys::Value v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<unsigned char>(0x5C + 3 * i);
    return v;
}

// A linear congruential generator: the same seed gives the same bytes on every run and platform,
// because unsigned 32-bit arithmetic wraps. The top byte is taken because the low bits of such a
// generator repeat after short periods.
inline Bytes pseudoRandom(uint32_t seed, size_t size)
{
    Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

// Builds the word byte by byte, so neither the host's byte order nor the pointer's alignment
// matters.
inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A first-stage boot loader: the identification word at byte 36 and the header checksum at 72
// (the sum of the ten words at 32-68 plus the checksum is all ones).
inline Bytes fsblImage(uint32_t seed)
{
    Bytes image = pseudoRandom(seed, Vyn::LegacyProducts::kFsblLength);
    // This word lies inside the summed range 32-68, so it must be in place before the sum is
    // taken.
    putLe32(image.data() + 36, 0x584C4E58);
    // The sum wraps at 32 bits. A sum of 0x00000010, for example, stores 0xFFFFFFEF, and the two
    // add up to 0xFFFFFFFF.
    uint32_t sum = 0;
    for (int at = 32; at <= 68; at += 4)
        sum += le32(image.data() + at);
    putLe32(image.data() + 72, ~sum);
    return image;
}

// One image with the fields its description block needs. The name is also the key for
// Folder::image(), and the hash comes from the table or a constant; it is not computed from the
// data.
struct Blob {
    std::string name;
    uint8_t target;
    uint8_t type;
    uint32_t address;
    uint32_t version;
    uint32_t hash;
    Bytes data;
};

// What a product's package carries.
inline std::vector<Blob> packageBlobs(const Vyn::LegacyProducts::Firmware& f)
{
    using namespace Vyn::Vovuvazar;
    std::vector<Blob> blobs;
    // Each generated blob adds its own small offset to this seed, so the images within one package
    // differ from each other.
    const uint32_t seed = f.productId;
    // With fpgaByHardware set, the package holds two images for the same address that differ in
    // version, hash and content. Otherwise there is one, whose hash carries the product id in its
    // low bits: product 0x6301 gives 0xF9A06301.
    if (f.fpgaByHardware) {
        blobs.push_back({"fpga1", 0, kProgramFpga, kFpgaAddress, 1, 0xF9A00001, pseudoRandom(seed + 1, 70000)});
        blobs.push_back({"fpga2", 0, kProgramFpga, kFpgaAddress, 2, 0xF9A00002, pseudoRandom(seed + 2, 70000)});
    } else {
        blobs.push_back({"fpga", 0, kProgramFpga, kFpgaAddress, f.releaseId, 0xF9A00000 | f.productId, pseudoRandom(seed + 3, 70000)});
    }
    // A product without an entry in kXmegaChecksums gets no xmega blob.
    if (const auto* x = Vyn::LegacyProducts::Find(Vyn::LegacyProducts::kXmegaChecksums, f.productId))
        blobs.push_back({"xmega", 0, kProgramXmega, 0, f.releaseId, x->checksum, pseudoRandom(seed + 4, 10000)});
    if (f.userInterface) {
        blobs.push_back({"fsbl", kFsblChipId, kProgramFpgaConfig, 0, f.releaseId, f.fsblHash, fsblImage(seed + 5)});
        blobs.push_back({"uix", 0, kProgramUix, kUixAddress, f.releaseId, f.uixHash, pseudoRandom(seed + 6, 96 * 1024)});
    }
    if (f.fontsAndTranslations) {
        // The bytes repeat 0 to 6, which compresses well; blockOf marks this blob, alone of all,
        // as compressed.
        Bytes fonts(5000);
        for (size_t i = 0; i < fonts.size(); ++i)
            fonts[i] = uint8_t(i % 7);
        blobs.push_back({"fonts", 0, kProgramFonts, 0x200000, f.releaseId, f.fontsHash, fonts});
        blobs.push_back({"translations", 0, kProgramTranslations, 0x210000, f.releaseId, f.translationsHash,
                         pseudoRandom(seed + 8, 3000)});
    }
    return blobs;
}

class Folder {
public:
    // The function-local static is built once, on the first call, and destroyed at process exit,
    // when QTemporaryDir removes the folder.
    static Folder& instance()
    {
        static Folder folder;
        return folder;
    }

    bool ok() const { return mOk; }
    // Why the packages were not made.
    std::string why() const { return mOk || !mWhy.empty() ? mWhy : "the packages' description was not written"; }
    QString path() const { return mDir.path(); }
    QString file(const QString& name) const { return mDir.filePath(name); }

    // The image of one blob of a product's package ("fsbl", "uix", "xmega", "fpga", ...).
    const Bytes& image(uint16_t product, const std::string& name) { return mImages[{product, name}]; }

    // Replaces a package file with other bytes (restore() puts the original back).
    bool overwrite(const QString& name, const QByteArray& bytes)
    {
        QFile f(file(name));
        // Only the first overwrite of a name saves its bytes, so a second one cannot replace the
        // original with damaged content. A name that cannot be read is not saved, and restore()
        // then leaves the new file where it is.
        if (!mSaved.count(name) && f.open(QIODevice::ReadOnly)) {
            mSaved[name] = f.readAll();
            f.close();
        }
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    void restore()
    {
        for (const auto& s : mSaved) {
            QFile f(file(s.first));
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(s.second);
        }
        // Forgetting the saved bytes makes the next overwrite() save the file afresh.
        mSaved.clear();
    }
    // Gives an empty array both for an empty file and for one that cannot be opened.
    QByteArray read(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    Folder()
    {
        using namespace Vyn::LegacyProducts;
        FirmwareKeys::setPackageSharedValue(sharedValue());
        VynResourceFinder::ResourceDescription::setResourceLocation(mDir.path().toStdString());
        QJsonArray files;
        int n = 0;
        // The counter n gives each blob file a name of its own across all products. If the file
        // cannot be opened, the block is an empty object.
        auto blockOf = [&](uint16_t product, const Blob& b) {
            const QString data = QStringLiteral("blob%1.bin").arg(n++);
            QFile f(file(data));
            if (!f.open(QIODevice::WriteOnly))
                return QJsonObject();
            // The file is closed when f goes out of scope, so its bytes are on disk before the
            // script runs.
            f.write(reinterpret_cast<const char*>(b.data.data()), qint64(b.data.size()));
            QJsonObject o;
            o["device_id"] = double(FirmwareUpdateUtil::getFullProductId(product));
            // A double holds every 32-bit unsigned value exactly, while a signed int would turn a
            // hash such as 0xF9A00001 negative.
            o["version"] = double(b.version);
            o["hash"] = double(b.hash);
            o["target"] = b.target;
            o["resource"] = b.type;
            o["address"] = double(b.address);
            o["data"] = data;
            o["compressed"] = b.name == "fonts"; // compressible data only
            return o;
        };
        for (const Firmware& f : kFirmware) {
            QJsonArray blocks;
            for (const Blob& b : packageBlobs(f)) {
                mImages[{f.productId, b.name}] = b.data;
                blocks.append(blockOf(f.productId, b));
            }
            files.append(QJsonObject{{"name", FirmwareUpdateUtil::packageFileName(f.productId)}, {"blocks", blocks}});
            for (const Language& l : f.languages) {
                // Language slots with a null code are unused and get no package.
                if (!l.code)
                    continue;
                // The table's hash doubles as the seed, so languages with different hashes get
                // different data.
                const Blob b{std::string("language-") + l.code, 0, Vyn::Vovuvazar::kProgramUix, 0x300000, f.releaseId, l.hash,
                             pseudoRandom(l.hash, 2000)};
                mImages[{f.productId, b.name}] = b.data;
                // The product id is written in hexadecimal: product 0x6301 with code de-DE gives
                // data-6301-de-DE.bin.
                const QString name = QStringLiteral("data-%1-%2.bin").arg(f.productId, 0, 16).arg(QLatin1String(l.code));
                files.append(QJsonObject{{"name", name}, {"blocks", QJsonArray{blockOf(f.productId, b)}}});
            }
        }
        const FirmwareKeys::Value shared = sharedValue();
        const QJsonObject description{
            {"shared", QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(shared.data()), int(shared.size())).toHex())},
            {"files", files}};
        QFile d(file("description.json"));
        if (!d.open(QIODevice::WriteOnly))
            return;
        d.write(QJsonDocument(description).toJson());
        // The script reads this file while d is still in scope, so the buffered text has to be
        // flushed by closing it here.
        d.close();
        const outsidetool::Result p =
            outsidetool::run(QStringLiteral("python3"),
                             {QStringLiteral(IXOR_LEGACY_TEST_DIR "/firmware/make_legacy_packages.py"),
                              file("description.json"), mDir.path()},
                             outsidetool::within(60000));
        mOk = p.ok();
        mWhy = p.why;
        // A run that exited 0 made every package it was asked for.
        for (int i = 0; mOk && i < files.size(); ++i) {
            const QString made = file(files[i].toObject().value(QStringLiteral("name")).toString());
            // QFileInfo reports size 0 for a file that does not exist, so this catches missing and
            // empty packages alike. Clearing mOk also ends the loop, which keeps the first failure
            // as the reason.
            if (QFileInfo(made).size() <= 0) {
                mOk = false;
                mWhy = p.command + " exited with status 0 but left no package " + made.toStdString() + ": \"" +
                       outsidetool::tail(p.err.isEmpty() ? p.out : p.err, 200) + '"';
            }
        }
        // The script's inputs are removed whether or not it succeeded, so they do not lie beside
        // the packages in the resource folder.
        QDir dir(mDir.path());
        for (const QString& blob : dir.entryList({QStringLiteral("blob*.bin")}))
            dir.remove(blob);
        dir.remove(QStringLiteral("description.json"));
    }

    QTemporaryDir mDir;
    bool mOk = false;
    std::string mWhy;
    // Filled before the script runs, with the bytes as generated and before any compression.
    std::map<std::pair<uint16_t, std::string>, Bytes> mImages;
    std::map<QString, QByteArray> mSaved;
};

} // namespace legacypackages
