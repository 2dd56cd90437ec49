// Load, resize and convert of a 3840x2160 PNG into a 1920x1080 "yuva" still, and each step alone.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "Image.h"

namespace {

// Draws one UHD test picture to a PNG, then times the full way from file to converted still and
// the load, resize and convert steps separately. The file is made on the first call and shared by
// the benchmarks.
const QString& PngPath()
{
    // Declared before the path, whose initialiser writes into it, and static so that the file
    // lasts until the process ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage img(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
        const QString p = dir.filePath("uhd.png");
        img.save(p);
        return p;
    }();
    return path;
}

void BM_LoadResizeConvert(benchmark::State& state)
{
    const QString path = PngPath();
    for (auto _ : state) {
        Image img;
        if (!img.load(path) || !img.resize(1920, 1080) || !img.convert(Image::kFormatYUVA, 1)) {
            state.SkipWithError("still road failed");
            break;
        }
        benchmark::DoNotOptimize(img.data());
    }
}
BENCHMARK(BM_LoadResizeConvert)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    const QString path = PngPath();
    for (auto _ : state) {
        Image img;
        benchmark::DoNotOptimize(img.load(path));
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state)
{
    Image source;
    source.load(PngPath());
    for (auto _ : state) {
        Image img;
        // A fresh image is filled from the source's pixels each time, because resize() changes it
        // in place. This fill is part of the measured time.
        img.load(source.format(), source.width(), source.height(), source.stride(), source.data());
        benchmark::DoNotOptimize(img.resize(1920, 1080));
    }
}
BENCHMARK(BM_Resize)->Unit(benchmark::kMillisecond);

void BM_Convert(benchmark::State& state)
{
    Image source;
    source.load(PngPath());
    // Resized once beforehand, so the loop converts a 1920x1080 picture as the full chain does.
    source.resize(1920, 1080);
    for (auto _ : state) {
        Image img;
        img.load(source.format(), source.width(), source.height(), source.stride(), source.data());
        benchmark::DoNotOptimize(img.convert(Image::kFormatYUVA, 1));
    }
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);

}  // namespace
