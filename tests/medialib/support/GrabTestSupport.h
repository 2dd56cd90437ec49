// Frame grab tests: the still files in a folder, ffmpeg's own BGRA still of the same UYVY bytes a
// grab was given, and ImageMagick's PSNR between two stills. The tools run with deadlines
// (movietest::runTool); targets add the movie tests' folder to their includes.
#pragma once

#include "MovieTestSupport.h"

#include <QString>
#include <QStringList>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace grabtest {

using movietest::runTool;
using movietest::ToolResult;

// The names of the files in `folder`, sorted.
inline std::vector<std::string> listing(const boost::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (auto& e : boost::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the Rec.709 video-range UYVY picture to `raw` and has ffmpeg convert it to a full-range
// BGRA still at `tga`.
inline ToolResult ffmpegStill(const std::vector<uint8_t>& uyvy, unsigned w, unsigned h,
                              const boost::filesystem::path& raw, const boost::filesystem::path& tga)
{
    {
        std::ofstream out(raw.string(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(uyvy.data()), std::streamsize(uyvy.size()));
    }
    return runTool("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s",
                              QString("%1x%2").arg(w).arg(h), "-i", QString::fromStdString(raw.string()), "-vf",
                              "scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags=accurate_rnd+full_chroma_int",
                              "-pix_fmt", "bgra", QString::fromStdString(tga.string())});
}

// ImageMagick's PSNR between two pictures (1000 for identical ones), with `options` before the
// names (such as "-colorspace Gray"); `report` receives what compare wrote.
inline double psnr(const std::string& a, const std::string& b, const QStringList& options = {},
                   std::string* report = nullptr)
{
    QStringList args{"-metric", "PSNR"};
    args << options << QString::fromStdString(a) << QString::fromStdString(b) << "null:";
    const ToolResult t = runTool("compare", args);
    if (report)
        *report = t.err;
    if (t.err.find("inf") == 0)
        return 1000;
    return std::atof(t.err.c_str());
}

} // namespace grabtest
