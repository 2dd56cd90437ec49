// The frame grab: every picture stream of a packet to its own TGA still.
#include "CodecSelection.h"
#include "FileWriterSeq.h"
#include "MediaPacket.h"
#include "VynText.h"

#include "ConversionLookup.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace MediaLib {

namespace {

// Handed to codec->Convert as its allocator; the converted picture's memory is asked from the same
// MediaData that will carry it.
std::shared_ptr<IBuffer> GrabFrameBufferAllocator(MediaData& data, unsigned int size) { return data.alloc(size); }

// The name becomes one path component under the target folder, so anything that could lead
// elsewhere is refused: "shot.1" passes, "shot/1" and ".." do not. An embedded NUL would cut the
// path short at c_str().
bool acceptableName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos
           && name.find(L'\0') == std::wstring::npos;
}

// write may take fewer bytes than it was given, so the loop goes on from where the last call
// stopped until nothing is left.
bool writeAll(int fd, const uint8_t* bytes, uint64_t size)
{
    while (size > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(size, 1u << 30));
        const ssize_t n = ::write(fd, bytes, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too; otherwise the loop would spin without progress.
        if (n <= 0)
            return false;
        bytes += n;
        size -= uint64_t(n);
    }
    return true;
}

// The picture's first buffer, checked against its size: row bytes of at least four per pixel
// and every row inside the buffer. Null when it cannot be written.
std::shared_ptr<IBuffer> checkedPicture(MediaData& d, uint64_t& rowBytes)
{
    std::shared_ptr<IBuffer> b = d.front();
    const ImageFormat& f = d.format.image;
    // A rowSize of zero stands for packed rows: a width of 1920 gives 7680 bytes.
    rowBytes = f.rowSize ? f.rowSize : uint64_t(f.width) * 4;
    if (!b || !b->data || f.width == 0 || f.height == 0 || f.width > 0xFFFF || f.height > 0xFFFF
        || rowBytes < uint64_t(f.width) * 4 || rowBytes * f.height > b->size)
        return nullptr;
    return b;
}

// Rec.2020 to Rec.709 into a new buffer from the stream's own kind; the old one may be shared.
Errors::Error toRec709(MediaData& d)
{
    if (d.format.image.colourspace != ImageFormat::Rec2020)
        return Errors::NoError;
    using namespace Vyn::PixelConversion;
    ConversionFunction convert = GetConversionFunction(kPixelFormat_BGRA, kPixelFormat_BGRA, kColorspace_Rec2020,
                                                       kColorspace_Rec709);
    // Without a converter the picture goes on as it is and keeps its Rec2020 mark; that is not an
    // error here.
    if (!convert)
        return Errors::NoError;
    uint64_t rowBytes = 0;
    std::shared_ptr<IBuffer> in = checkedPicture(d, rowBytes);
    if (!in)
        return Errors::CodecFailed;
    std::shared_ptr<IBuffer> out = d.alloc(in->size);
    if (!out || !out->data || out->size < in->size)
        return Errors::OutOfMemory;
    // The caller writes the whole buffer to the file, so bytes the conversion does not touch, such
    // as padding at the row ends, must hold something defined.
    std::memcpy(out->data, in->data, in->size);
    convert(d.format.image.width, d.format.image.height, out->data, uint32_t(rowBytes), in->data, uint32_t(rowBytes));
    d.setData(out);
    d.format.image.colourspace = ImageFormat::Rec709;
    return Errors::NoError;
}

// With the name "shot", n 2 and id 1 this gives "shot 2 1.tga"; without the id, "shot 2.tga".
std::wstring stillName(const std::wstring& name, unsigned n, bool withId, int id)
{
    std::wstring s = name + L" " + std::to_wstring(n);
    if (withId)
        s += L" " + std::to_wstring(id);
    return s + L".tga";
}

} // namespace

// Works on the packet's own MediaData, so the pictures stay converted after the call. The
// conversion to BGRA comes before the colour step, whose converter takes BGRA. The first failure
// ends the call, and stills already written for earlier streams stay on disk.
Errors::Error MediaPacket::saveImageAsTGA(std::shared_ptr<MediaPacket> packet, const wchar_t* name,
                                          const boost::filesystem::path& folder)
{
    if (!packet)
        return Errors::GeneralFailure;
    const std::wstring base = name ? std::wstring(name) : std::wstring();
    if (!acceptableName(base))
        return Errors::CodecFailed;
    const bool withId = packet->streams.size() >= 2;
    for (auto& entry : packet->streams) {
        MediaData& d = entry.second;
        const uint32_t type = d.format.image.type;
        if (type == ImageFormat::NoImage)
            continue;
        // A failed stream that carries no error code still has to give one, since NoError would
        // read as success.
        if (d.isFailed())
            return d.getError() != Errors::NoError ? d.getError() : Errors::CodecFailed;
        if (type != ImageFormat::BGRA8Bit) {
            CodecPtr codec;
            if (!Transcoding::getImageCodec(type, ImageFormat::BGRA8Bit, codec))
                return Errors::CodecFailed;
            if (codec->Convert(d, GrabFrameBufferAllocator) != Errors::NoError)
                return Errors::CodecFailed;
            if (d.isFailed())
                return d.getError();
            if (d.format.image.type != ImageFormat::BGRA8Bit)
                return Errors::CodecFailed;
            if (d.format.image.flags & ImageFormat::LineInterleaved)
                d.format.image.flipStereoMode();
        }
        if (Errors::Error e = toRec709(d))
            return e;
        uint64_t rowBytes = 0;
        std::shared_ptr<IBuffer> picture = checkedPicture(d, rowBytes);
        if (!picture)
            return Errors::CodecFailed;

        std::shared_ptr<FileWriter> writer;
        if (Errors::Error e = FileWriterTGA::create(d.format, writer))
            return e;
        unsigned headerSize = 0, second = 0;
        writer->getBufferPadding(headerSize, second);
        std::vector<uint8_t> header(std::max(headerSize, 18u), 0);
        FileWriterTGA::fillHeader(d, header.data());

        // The first free number, taken by an exclusive create so nothing is overwritten.
        int fd = -1;
        std::string path;
        // The test on n ends the search when the counter wraps to 0; fd is then still -1 and the
        // open counts as failed.
        for (unsigned n = 1; n != 0; ++n) {
            path = (folder / boost::filesystem::path(Vyn::Util::Text::wide_to_utf8(stillName(base, n, withId, entry.first))))
                       .string();
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
        if (fd < 0)
            return Errors::CannotOpen;
        bool ok = writeAll(fd, header.data(), header.size()) && writeAll(fd, picture->data, picture->size);
        // The close stands on the left of && so that it also runs after a failed write; its own
        // error counts, as a delayed write error can show up there.
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlink(path.c_str());
            return Errors::FileWriteFailed;
        }
    }
    return Errors::NoError;
}

} // namespace MediaLib
