// The media page's drag payload: its three shapes written and read back, the flags rebuilding the
// target, the drop rule's order over the private, URL-list and plain URL formats, and broken or
// crafted bytes decoding as invalid without large allocations.
#include "MediaDragInfo.h"
#include "VynSwitcherMediaAPI.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMimeData>

namespace {

// Each case builds a byte payload, decodes it into an object that already has content, and
// compares the public getters with expected values. Payloads come either from the class's own
// writer or from hand-made streams, so reader and writer are also checked apart from each other.
// Table rows hold the input beside the expected result, and a trace names the row that fails. The
// hand-made bytes depend on the field order and widths that the writer uses, so a change to the
// stream layout has to be made here too.
QByteArray streamed(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    write(s);
    return bytes;
}

MediaDragInfo readBack(const QByteArray& bytes)
{
    QDataStream s(bytes);
    MediaDragInfo info(7, 7); // a target with content, so the read must replace every field
    s >> info;
    return info;
}

// The drag data's stream form written field by field, so any combination of flags can be made.
QByteArray raw(bool valid, bool source, quint32 type, quint32 index, const QList<QUrl>& urls)
{
    return streamed([&](QDataStream& s) {
        // Two one-byte flags and three four-byte numbers make a 14-byte header. The cases that cut
        // at byte 10 rely on this order: they keep the flags, type and index, and supply a count
        // of their own.
        s << valid << source << type << index << quint32(urls.size());
        for (const QUrl& u : urls)
            s << u;
    });
}

const QList<QUrl> kFiles = {QUrl::fromLocalFile("/media/a b.png"), QUrl::fromLocalFile("/media/c.png"),
                            QUrl::fromLocalFile("/media/dir")};

struct Shape {
    const char* name;
    QByteArray bytes;
    bool valid, source;
    quint32 type, index;
    int urlCount;
};

} // namespace

// The 28 hex digits are 14 bytes: two false flags, ffffffff for no source type, then index 0 and
// count 0.
TEST(MediaDragInfo, DefaultPayloadWritesTwoFalseBytesNoSourceAndZeroCount)
{
    const QByteArray bytes = MediaDragInfo().toBytes();
    EXPECT_EQ(bytes.toHex(), QByteArray("0000ffffffff0000000000000000"));
    EXPECT_FALSE(readBack(bytes).isValid());
}

TEST(MediaDragInfo, ShapesReadBackRebuiltFromTheFlags)
{
    // The flags decide what survives: without valid nothing does, with source the URLs go,
    // otherwise type and index return to 0xFFFFFFFF and 0. Cutting at 5 bytes ends inside the
    // type. Hex 2711 is 10001, followed by four zero bytes per URL, so the bytes suffice for that
    // many empty URLs and the count itself must be refused.
    const std::vector<Shape> rows = {
        {"invalid", MediaDragInfo().toBytes(), false, false, 0xFFFFFFFF, 0, 0},
        {"still source", MediaDragInfo(kVynMediaPlayerSourceTypeStill, 3).toBytes(), true, true,
         kVynMediaPlayerSourceTypeStill, 3, 0},
        {"clip source", MediaDragInfo(kVynMediaPlayerSourceTypeClip, 1).toBytes(), true, true,
         kVynMediaPlayerSourceTypeClip, 1, 0},
        {"files", MediaDragInfo(kFiles).toBytes(), true, false, 0xFFFFFFFF, 0, 3},
        {"source drops urls", raw(true, true, kVynMediaPlayerSourceTypeClip, 2, kFiles), true, true,
         kVynMediaPlayerSourceTypeClip, 2, 0},
        {"files drop type and index", raw(true, false, kVynMediaPlayerSourceTypeStill, 5, kFiles), true, false,
         0xFFFFFFFF, 0, 3},
        {"invalid drops everything", raw(false, true, kVynMediaPlayerSourceTypeStill, 5, kFiles), false, false,
         0xFFFFFFFF, 0, 0},
        {"empty stream", QByteArray(), false, false, 0xFFFFFFFF, 0, 0},
        {"truncated header", raw(true, true, 1, 2, {}).left(5), false, false, 0xFFFFFFFF, 0, 0},
        {"truncated url", raw(true, false, 0, 0, kFiles).chopped(3), false, false, 0xFFFFFFFF, 0, 0},
        {"count beyond bytes", raw(true, false, 0, 0, {}).left(10) + QByteArray::fromHex("7fffffff"), false, false,
         0xFFFFFFFF, 0, 0},
        {"url length beyond bytes",
         raw(true, false, 0, 0, {}).left(10) + QByteArray::fromHex("00000001" "7ffffff0") + QByteArray(8, 'x'), false,
         false, 0xFFFFFFFF, 0, 0},
        {"too many urls", raw(true, false, 0, 0, {}).left(10) + QByteArray::fromHex("00002711")
                              + QByteArray(10001 * 4, '\0'),
         false, false, 0xFFFFFFFF, 0, 0},
    };
    for (const Shape& r : rows) {
        SCOPED_TRACE(r.name);
        const MediaDragInfo info = readBack(r.bytes);
        EXPECT_EQ(info.isValid(), r.valid);
        EXPECT_EQ(info.hasSource(), r.source);
        EXPECT_EQ(info.sourceType(), r.type);
        EXPECT_EQ(info.sourceIndex(), r.index);
        ASSERT_EQ(info.urls().size(), r.urlCount);
        // Rows expecting no URLs are already settled by the size check above.
        if (r.urlCount == 3) {
            EXPECT_EQ(info.urls(), kFiles);
        }
    }
}

TEST(MediaDragInfo, DropRuleTakesThePrivateFormatThenTheUrlListThenPlainUrls)
{
    const QList<QUrl> outside = {QUrl::fromLocalFile("/tmp/outside.png")};
    const QByteArray urlList = streamed([&](QDataStream& s) { s << QUrl::toStringList(kFiles); });
    struct Row {
        const char* name;
        QByteArray privateBytes, urlListBytes;
        QList<QUrl> plain;
        bool recognised, valid, source;
        QList<QUrl> urls;
    };
    // A recognised format settles the result even when its bytes are broken: the lone 01 byte sets
    // the valid flag and then ends, yet the intact URL list is not tried. In the odd-length row
    // one string claims 3 bytes, while QDataStream stores strings as two-byte units.
    const std::vector<Row> rows = {
        {"private over plain urls", MediaDragInfo(kVynMediaPlayerSourceTypeStill, 4).toBytes(), {}, outside, true, true,
         true, {}},
        {"private over url list", MediaDragInfo(kFiles.mid(0, 1)).toBytes(), urlList, outside, true, true, false,
         kFiles.mid(0, 1)},
        {"url list over plain urls", {}, urlList, outside, true, true, false, kFiles},
        {"plain urls only", {}, {}, kFiles, true, true, false, kFiles},
        {"broken private stays invalid", QByteArray("\x01", 1), urlList, outside, true, false, false, {}},
        {"oversized url list", {}, QByteArray::fromHex("00002711") + QByteArray(10001 * 4, '\0'), outside, true, false,
         false, {}},
        {"url list count beyond bytes", {}, QByteArray::fromHex("40000000"), {}, true, false, false, {}},
        {"odd string length", {}, QByteArray::fromHex("00000001" "00000003616263"), {}, true, false, false, {}},
        {"nothing recognised", {}, {}, {}, false, false, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QMimeData mime;
        if (!r.plain.isEmpty())
            mime.setUrls(r.plain);
        // A null array, written {} in the table, leaves the format out of the mime data
        // altogether, which differs from a format that is present but broken.
        if (!r.privateBytes.isNull())
            mime.setData(kMediaDragInfo_MIMEFormat, r.privateBytes);
        if (!r.urlListBytes.isNull())
            mime.setData(kMediaDragInfo_URLFormat, r.urlListBytes);
        // Starts with a source, so the unrecognised row also proves that decode clears its output
        // when it returns false.
        MediaDragInfo info(1, 1);
        EXPECT_EQ(MediaDragInfo::decode(&mime, info), r.recognised);
        EXPECT_EQ(info.isValid(), r.valid);
        EXPECT_EQ(info.hasSource(), r.source);
        EXPECT_EQ(info.urls(), r.urls);
        if (r.source) {
            EXPECT_EQ(info.sourceIndex(), 4u);
        }
    }
}

TEST(MediaDragInfo, CopiesKeepEveryFieldAndTravelAsMetaType)
{
    // Registration comes first because the lookup by name at the end needs it.
    MediaDragInfo::registerMetaType();
    const MediaDragInfo a(kVynMediaPlayerSourceTypeClip, 2);
    const QVariant v = QVariant::fromValue(a);
    const MediaDragInfo b = v.value<MediaDragInfo>();
    EXPECT_TRUE(b.isValid() && b.hasSource());
    EXPECT_EQ(b.sourceType(), kVynMediaPlayerSourceTypeClip);
    EXPECT_EQ(b.sourceIndex(), 2u);
    EXPECT_EQ(QMetaType::type("MediaDragInfo"), qMetaTypeId<MediaDragInfo>());
}
