// Writes the description of the legacy plug-in's stand-in firmware and language packages, one per
// row of the product table, with the blobs the tests' package writer reads (the same contents as
// the tests' packages), digested with the all-zero shared value the firmware path uses when the
// settings name none. The package writer then turns the description into the package files.
//
// Usage: make_standin_packages OUTDIR   (writes OUTDIR/description.json and OUTDIR/blob*.bin)
#include "LegacyPackages.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_standin_packages OUTDIR\n");
        return 2;
    }
    using namespace Vyn::LegacyProducts;
    using namespace legacypackages;
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    QJsonArray files;
    int n = 0;
    bool ok = true;
    auto blockOf = [&](uint16_t product, const Blob& b) {
        const QString data = QStringLiteral("blob%1.bin").arg(n++);
        QFile f(out.filePath(data));
        ok = ok && f.open(QIODevice::WriteOnly) &&
             f.write(reinterpret_cast<const char*>(b.data.data()), qint64(b.data.size())) == qint64(b.data.size());
        QJsonObject o;
        o["device_id"] = double(FirmwareUpdateUtil::getFullProductId(product));
        o["version"] = double(b.version);
        o["hash"] = double(b.hash);
        o["target"] = b.target;
        o["resource"] = b.type;
        o["address"] = double(b.address);
        o["data"] = data;
        o["compressed"] = b.name == "fonts";
        return o;
    };
    for (const Firmware& f : kFirmware) {
        QJsonArray blocks;
        for (const Blob& b : packageBlobs(f))
            blocks.append(blockOf(f.productId, b));
        files.append(QJsonObject{{"name", FirmwareUpdateUtil::packageFileName(f.productId)}, {"blocks", blocks}});
        for (const Language& l : f.languages) {
            if (!l.code)
                continue;
            const Blob b{std::string("language-") + l.code, 0, Vyn::Vovuvazar::kProgramUix, 0x300000, f.releaseId, l.hash,
                         pseudoRandom(l.hash, 2000)};
            const QString name = QStringLiteral("data-%1-%2.bin").arg(f.productId, 0, 16).arg(QLatin1String(l.code));
            files.append(QJsonObject{{"name", name}, {"blocks", QJsonArray{blockOf(f.productId, b)}}});
        }
    }
    const QJsonObject description{{"shared", QString(40, QLatin1Char('0'))}, {"files", files}};
    QFile d(out.filePath(QStringLiteral("description.json")));
    ok = ok && d.open(QIODevice::WriteOnly) && d.write(QJsonDocument(description).toJson()) > 0;
    return ok ? 0 : 1;
}
