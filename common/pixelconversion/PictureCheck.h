// Structure walks of picture files, run by the image buffer before a picture is decoded: they
// tell a file that ends before its picture does, or whose header claims more pixels than its data
// holds, which the toolkit's GIF reader fills with black and reads as good. Each walk reads the
// file's headers and, where the headers cannot tell a short picture (BMP run-length data, GIF LZW
// data), the picture data itself, keeping a few kilobytes; none decodes pixels.
// Also the filter through which a PNG reaches the toolkit, without the chunks that the toolkit
// would hold whole (text, profiles, anything ancillary over a megabyte), and the walk over a
// JPEG's markers that gives the decoder's working memory and its scan count. Any thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>

// "the picture could not be read (why)", and the reason of a file that ends before its picture
// does, for the decoders that check the same.
QString PictureUnreadable(const QString& why);
QString PictureEndsEarly();

// Empty when the file's structure holds the whole picture its header announces; otherwise why
// not ("the file ends before its picture does", "the file holds fewer pixels than its header
// says", "the picture's data is damaged"). `type` is the toolkit's name of the file's format
// ("png", "bmp", "gif", "tiff"); other types pass. The device is read from its start and must
// be random access (a file, a buffer).
QString PictureDamage(QIODevice& file, const QByteArray& type);

// Why the toolkit's reader could not decode a file whose structure passed PictureDamage, where
// the file tells it: for PNG, the image data's decompressed length and the chunks' checksums.
// Empty when the file shows nothing wrong. Reads and inflates the whole file, holding little.
QString PictureDecodeFailure(QIODevice& file, const QByteArray& type);

// A PNG file as the toolkit should read it: the signature and every chunk as stored, less the
// text chunks (tEXt, zTXt, iTXt), the colour profile (iCCP, compressed, which only tags the
// pixels) and every other ancillary chunk but the transparency that is longer than
// kMaxAncillaryBytes or past kMaxAncillaryTotal of them; it ends after IEND. Sequential and read-only; the source stays
// open and owned by the caller.
class PngChunkFilter : public QIODevice {
public:
    static constexpr uint32_t kMaxAncillaryBytes = 1u << 20;
    static constexpr uint64_t kMaxAncillaryTotal = 4u << 20;

    explicit PngChunkFilter(QIODevice* source);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Moves to the next chunk kept; false at the end of the source or after IEND.
    bool nextChunk();

    QIODevice* source_;
    char head_[8];           // the signature, then each kept chunk's length and type, at its end
    int headLeft_ = 0;       // bytes of head_ still to hand out
    bool started_ = false;   // the signature was read
    uint64_t bodyLeft_ = 0;  // bytes of the current chunk (and its CRC) still to hand out
    uint64_t ancillaryKept_ = 0;
    bool last_ = false;      // the current chunk is IEND
    bool ended_ = false;
};

// What a JPEG's markers say before any decoding: the scans (counted up to kMaxScans + 1, where
// the walk stops), and from the first frame header's size and components the memory it takes.
struct JpegLayout {
    static constexpr unsigned kMaxScans = 256;  // encoders write a few dozen at most
    unsigned scans = 0;
    // Bytes of the whole image's DCT coefficients that the decoder keeps for a progressive or
    // multi-scan picture (at any scaled size); 0 for one sequential scan, decoded row by row.
    uint64_t coefficientBytes = 0;
};
JpegLayout ReadJpegLayout(QIODevice& file);
