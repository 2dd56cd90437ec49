/*
 * Packs a media drag into bytes and rebuilds it from whatever a drop delivers. toBytes() writes
 * through operator<<; decode() picks a format and reads it through operator>>, readStringList() or
 * the plain URL list. The small readers at the top compare each claimed size with the bytes left
 * before memory is taken for it. Every result is built by a constructor, and those with content go
 * through init().
 */
#include "MediaDragInfo.h"

#include <QIODevice>
#include <QMimeData>

const char* const kMediaDragInfo_MIMEFormat = "application/X-ixor_drop";
const char* const kMediaDragInfo_URLFormat = "application/X-ixor_drop_urls";

namespace {

qint64 bytesLeft(QDataStream& stream)
{
    // A stream without a device counts as empty, so any length above 0 is refused.
    QIODevice* d = stream.device();
    return d ? d->bytesAvailable() : 0;
}

// A QByteArray in its stream form (32-bit length, 0xFFFFFFFF for null, then the bytes).
bool readByteArray(QDataStream& stream, QByteArray& out)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (length == 0xFFFFFFFFu) {
        out = QByteArray();
        return true;
    }
    // Checked before the resize: a length of 2000000000 with 12 bytes left fails without
    // allocating. It also keeps the cast to int in range.
    if (qint64(length) > bytesLeft(stream))
        return false;
    out.resize(int(length));
    return stream.readRawData(out.data(), int(length)) == int(length);
}

// A QString in its stream form (32-bit byte length, 0xFFFFFFFF for null, then UTF-16).
bool readString(QDataStream& stream, QString& out)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (length == 0xFFFFFFFFu) {
        out = QString();
        return true;
    }
    // UTF-16 takes two bytes a character, so an odd length cannot be a string.
    if ((length & 1u) || qint64(length) > bytesLeft(stream))
        return false;
    QByteArray raw(int(length), Qt::Uninitialized);
    if (stream.readRawData(raw.data(), int(length)) != int(length))
        return false;
    out.resize(int(length / 2));
    const bool big = stream.byteOrder() == QDataStream::BigEndian;
    for (int i = 0; i < out.size(); ++i) {
        const uchar a = uchar(raw[2 * i]), b = uchar(raw[2 * i + 1]);
        // Built by hand in the stream's byte order: big-endian bytes 00 41 give 0x0041, the letter
        // A.
        out[i] = QChar(big ? ushort(a << 8 | b) : ushort(b << 8 | a));
    }
    return true;
}

// A count of entries that need at least 4 bytes each.
bool readCount(QDataStream& stream, quint32& count)
{
    // Even an empty entry has its 4-byte length, so 3 entries need at least 12 bytes. The product
    // is 64-bit and cannot overflow.
    stream >> count;
    return stream.status() == QDataStream::Ok && count <= MediaDragInfo::kMaxUrls
           && qint64(count) * 4 <= bytesLeft(stream);
}

} // namespace

MediaDragInfo::MediaDragInfo() = default;

MediaDragInfo::MediaDragInfo(unsigned int sourceType, unsigned int sourceIndex)
{
    init(true, true, sourceType, sourceIndex, QList<QUrl>());
}

MediaDragInfo::MediaDragInfo(QList<QUrl> urls)
{
    init(true, false, kNoSourceType, 0, urls);
}

MediaDragInfo::MediaDragInfo(const MediaDragInfo& other)
{
    init(other.m_valid, other.m_hasSource, other.m_sourceType, other.m_sourceIndex, other.m_urls);
}

MediaDragInfo& MediaDragInfo::operator=(const MediaDragInfo& other)
{
    init(other.m_valid, other.m_hasSource, other.m_sourceType, other.m_sourceIndex, other.m_urls);
    return *this;
}

void MediaDragInfo::init(bool valid, bool hasSource, unsigned int sourceType, unsigned int sourceIndex,
                         const QList<QUrl>& urls)
{
    m_valid = valid;
    m_hasSource = hasSource;
    m_sourceType = sourceType;
    m_sourceIndex = sourceIndex;
    // When both lists already share their data, as in self-assignment, there is nothing to copy.
    if (!m_urls.isSharedWith(urls))
        m_urls = urls;
}

QByteArray MediaDragInfo::toBytes() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // operator<< takes a non-const reference, which this const method cannot give for itself.
    MediaDragInfo copy(*this);
    stream << copy;
    return bytes;
}

void MediaDragInfo::registerMetaType()
{
    qRegisterMetaType<MediaDragInfo>("MediaDragInfo");
}

bool MediaDragInfo::readStringList(QDataStream& stream, QStringList& out)
{
    // `out` is filled only after the last string is read, so a failure leaves it empty rather than
    // half full.
    out.clear();
    quint32 count = 0;
    if (!readCount(stream, count))
        return false;
    QStringList list;
    for (quint32 i = 0; i < count; ++i) {
        QString s;
        if (!readString(stream, s))
            return false;
        list << s;
    }
    out = list;
    return true;
}

// True means that a known format was present, not that it was readable: a broken private payload
// still returns true with `out` invalid, and later formats are not tried. Callers need isValid()
// as well.
bool MediaDragInfo::decode(const QMimeData* mime, MediaDragInfo& out)
{
    out = MediaDragInfo();
    if (!mime)
        return false;
    if (mime->hasFormat(QString::fromLatin1(kMediaDragInfo_MIMEFormat))) {
        const QByteArray bytes = mime->data(QString::fromLatin1(kMediaDragInfo_MIMEFormat));
        QDataStream stream(bytes);
        stream >> out;
        return true;
    }
    if (mime->hasFormat(QString::fromLatin1(kMediaDragInfo_URLFormat))) {
        const QByteArray bytes = mime->data(QString::fromLatin1(kMediaDragInfo_URLFormat));
        QDataStream stream(bytes);
        QStringList strings;
        if (readStringList(stream, strings))
            out = MediaDragInfo(QUrl::fromStringList(strings, QUrl::TolerantMode));
        return true;
    }
    if (mime->hasUrls()) {
        out = MediaDragInfo(mime->urls());
        return true;
    }
    return false;
}

QDataStream& operator<<(QDataStream& stream, MediaDragInfo& info)
{
    const QList<QUrl> urls = info.urls();
    // The order and widths are the format operator>>  expects. A source has no URLs, so it takes
    // 14 bytes: two flags of 1 byte and three 32-bit numbers.
    stream << info.isValid() << info.hasSource() << quint32(info.sourceType()) << quint32(info.sourceIndex())
           << quint32(urls.size());
    for (const QUrl& url : urls)
        stream << url;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, MediaDragInfo& info)
{
    bool valid = false, hasSource = false;
    quint32 type = MediaDragInfo::kNoSourceType, index = 0;
    QList<QUrl> urls;
    stream >> valid >> hasSource >> type >> index;
    if (stream.status() != QDataStream::Ok) {
        valid = false;
    } else {
        quint32 count = 0;
        if (!readCount(stream, count)) {
            // A count that cannot be there: the payload is broken, not just its list.
            valid = false;
        } else {
            for (quint32 i = 0; i < count; ++i) {
                QByteArray encoded;
                if (!readByteArray(stream, encoded)) {
                    // One bad entry rejects the whole drag, so a target never gets part of a
                    // selection.
                    urls.clear();
                    valid = false;
                    break;
                }
                urls << QUrl(QString::fromLatin1(encoded));
            }
        }
    }
    // A source drops any URLs read with it. Refused sizes do not set the stream's status, so
    // isValid() is what reports them.
    if (!valid)
        info = MediaDragInfo();
    else if (hasSource)
        info = MediaDragInfo(type, index);
    else
        info = MediaDragInfo(urls);
    return stream;
}
