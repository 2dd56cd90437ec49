// XMP form of the clip metadata store through exempi: the namespace table against the toolkit's
// registry; export into ffmpeg-made MOV and MP4 files, read back by exiftool and ffprobe; import
// of files tagged by exiftool; and bad packets, which import what they can and never throw.
#include "MediaMetaData.h"
#include "OutsideTool.h"

#include "MediaLog.h"

#include <gtest/gtest.h>

#include <exempi/xmp.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>
#include "TestFolder.h"

using MediaLib::MetaDataStore;

namespace {

// Output of a program run with an argument list; empty and a failure when it did not exit 0.
QByteArray run(const QString& program, const QStringList& args)
{
    // The limit is the same for each outside program this file starts, so one that hangs ends as a
    // failed run instead of blocking the whole suite.
    return outsidetool::output(program, args, outsidetool::within(60000));
}

// Deleter for unique_ptr. The ASSERT macros return from the function at once, so a handle freed by
// hand at the end of a test would leak on a failed check.
struct XmpFree {
    void operator()(_Xmp* x) const { xmp_free(x); }
};
// The same for toolkit strings, which have a free function of their own and must not go to
// xmp_free.
struct StrFree {
    void operator()(_XmpString* s) const { xmp_string_free(s); }
};

// Global because the logger is a plain function pointer and has nowhere to carry a target. SetUp
// empties it, so one test does not see the lines of the test before.
std::vector<std::string> g_log;
// The line is copied into a std::string, so the caller's text need not outlive the call.
void keepLine(const char* text) { g_log.push_back(text); }

// Gives each test a started toolkit, an empty temporary folder and a logger that records into
// g_log. A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on all
// three.
class XmpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MediaLib::init_xmp());
        ASSERT_TRUE(MediaLib::init_xmp()); // the second start is harmless
        ASSERT_TRUE(mDir.isValid());
        g_log.clear();
        MediaLib::setLogger(&keepLine);
    }
    // Takes the logger away again, so that tests outside this fixture do not write into g_log.
    void TearDown() override { MediaLib::setLogger(nullptr); }

    // A short ffmpeg-made clip of the given extension.
    QString makeClip(const QString& name)
    {
        // The extension of the name decides which container ffmpeg writes, so the same call makes
        // a MOV or an MP4. 0.2 seconds at 25 frames a second is 5 frames.
        const QString path = mDir.filePath(name);
        run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=0.2", "-c:v",
                       "mpeg4", path});
        return path;
    }

    // Writes the store's XMP into the file through exempi.
    void tagFile(const MetaDataStore& s, const QString& path)
    {
        // An ASSERT that fails in here leaves tagFile but not the test that called it. The test
        // goes on with an untagged file and fails later, at its own reads.
        XmpFilePtr f = xmp_files_open_new(path.toUtf8().constData(), XMP_OPEN_FORUPDATE);
        ASSERT_NE(f, nullptr) << xmp_get_error();
        // A file without a packet gives null here, and the export then starts from an empty
        // object. A file that has one keeps its other properties, because the export adds to the
        // same object.
        std::unique_ptr<_Xmp, XmpFree> meta(xmp_files_get_new_xmp(f));
        if (!meta)
            meta.reset(xmp_new_empty());
        ASSERT_TRUE(s.getAsXMP(meta.get()));
        EXPECT_TRUE(xmp_files_can_put_xmp(f, meta.get()));
        EXPECT_TRUE(xmp_files_put_xmp(f, meta.get())) << xmp_get_error();
        // The toolkit holds the new packet until the file is closed and writes it then, so the
        // result of the close must be checked as well as that of the put.
        EXPECT_TRUE(xmp_files_close(f, XMP_CLOSE_NOOPTION));
        xmp_files_free(f);
    }

    // Made anew for each test and deleted with its contents when the fixture object goes, so file
    // names may repeat between tests.
    QTemporaryDir mDir;
};

std::wstring w(const QString& s) { return s.toStdWString(); }

} // namespace

TEST_F(XmpTest, NamespaceTableMatchesTheToolkit)
{
    ASSERT_EQ(MediaLib::xmp_namespaces_count, 49);
    std::unique_ptr<_XmpString, StrFree> uri(xmp_string_new());
    for (int i = 0; i < MediaLib::xmp_namespaces_count; ++i) {
        const auto& ns = MediaLib::xmp_namespaces[i];
        // Must be an ASSERT: the string is reused over the loop, and after a failed lookup the
        // next check would compare against the address of the previous prefix.
        ASSERT_TRUE(xmp_prefix_namespace_uri(ns.prefix, uri.get())) << ns.prefix;
        EXPECT_STREQ(xmp_string_cstr(uri.get()), ns.uri) << ns.prefix;
    }
    // The three that the table holds twice.
    int twice = 0;
    // Counts pairs, with j starting after i so that no pair counts twice. A prefix held three
    // times would add three, not two. The std::string on the left makes this compare the text
    // instead of the pointers.
    for (int i = 0; i < MediaLib::xmp_namespaces_count; ++i)
        for (int j = i + 1; j < MediaLib::xmp_namespaces_count; ++j)
            twice += std::string(MediaLib::xmp_namespaces[i].prefix) == MediaLib::xmp_namespaces[j].prefix;
    EXPECT_EQ(twice, 3);
}

// A store that knows nothing but its frame rate still exports a full set of properties, with
// defaults or empty texts for the rest. The second half exports another store onto the same
// object.
TEST_F(XmpTest, ExportOfAFrameRateOnlyStore)
{
    MetaDataStore s;
    // One tick of a 25th of a second. The export derives three properties from this pair: the time
    // format 25Timecode, the start time scale 25 and the sample size 1.
    s.setValue<unsigned long long>(L"MediaLib:videoFrameDuration", 1);
    s.setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 25);
    std::unique_ptr<_Xmp, XmpFree> meta(xmp_new_empty());
    ASSERT_TRUE(s.getAsXMP(meta.get()));
    std::unique_ptr<_XmpString, StrFree> packet(xmp_string_new());
    // Without the wrapper the text is bare XML, which the packet import takes as well as a wrapped
    // packet.
    ASSERT_TRUE(xmp_serialize(meta.get(), packet.get(), XMP_SERIAL_OMITPACKETWRAPPER, 0));
    MetaDataStore back;
    back.updateFromXMPPacket(xmp_string_cstr(packet.get()), xmp_string_len(packet.get()));
    // Compared as a whole map, so an extra leaf fails as surely as a missing one. Empty texts
    // count as leaves, and the two MediaLib keys must not appear. The description is a list of
    // languages, which is why its text sits at item [1] and the language is a leaf of its own
    // below it.
    const std::map<std::wstring, std::wstring> expect = {
        {L"xmpDM:startTimecode/xmpDM:timeValue", L"00:00:00:00"},
        {L"xmpDM:altTimecode/xmpDM:timeValue", L"00:00:00:00"},
        {L"xmpDM:timeFormat", L"25Timecode"},
        {L"xmpDM:tapeName", L""},
        {L"xmpDM:altTapeName", L""},
        {L"xmpDM:videoFieldOrder", L""},
        {L"dc:description[1]", L"None"},
        {L"dc:description[1]/?xml:lang", L"x-default"},
        {L"xmpDM:scene", L""},
        {L"xmpDM:shotName", L""},
        {L"xmpDM:shotNumber", L""},
        {L"xmpDM:isGood", L"FALSE"},
        {L"xmpDM:videoFrameSize/stDim:w", L""},
        {L"xmpDM:videoFrameSize/stDim:h", L""},
        {L"xmpDM:startTimeScale", L"25"},
        {L"xmpDM:startTimeSampleSize", L"1"},
    };
    EXPECT_EQ(back.values(), expect);
    EXPECT_EQ(back.getNotes(), L"None");

    // Properties already on the object stay; a drop-frame in-point keeps its ";".
    MetaDataStore df;
    // This store has a time format but no frame duration, unlike the first one.
    df.setValue<std::wstring>(L"xmpDM:timeFormat", L"2997DropTimecode");
    df.setValue<std::wstring>(L"xmpDM:startTimecode/xmpDM:timeValue", L"01:00:00;02");
    // Set on the object that already holds the first export, to tell apart what the second export
    // replaces and what it leaves alone.
    ASSERT_TRUE(xmp_set_property(meta.get(), "http://ns.adobe.com/xmp/1.0/DynamicMedia/", "album", "mine", 0));
    ASSERT_TRUE(df.getAsXMP(meta.get()));
    ASSERT_TRUE(xmp_serialize(meta.get(), packet.get(), XMP_SERIAL_OMITPACKETWRAPPER, 0));
    MetaDataStore dfBack;
    dfBack.updateFromXMPPacket(xmp_string_cstr(packet.get()), xmp_string_len(packet.get()));
    EXPECT_EQ(dfBack.getInTimeCode(), L"01:00:00;02");
    EXPECT_EQ(dfBack.values().at(L"xmpDM:altTimecode/xmpDM:timeValue"), L"01:00:00;02");
    EXPECT_EQ(dfBack.getTimeCodeFormat(), L"2997DropTimecode");
    EXPECT_EQ(dfBack.values().at(L"xmpDM:album"), L"mine");
    // The first export put 25 here. The second store has no frame duration, so its empty text
    // replaces the old number; the scale is not worked out from the format name.
    EXPECT_EQ(dfBack.values().at(L"xmpDM:startTimeScale"), L"");
}

// Writes one store into both containers, then reads it with three readers that must agree:
// exiftool, the packet ffprobe hands out, and the store's own import.
TEST_F(XmpTest, ExportedMoviesReadTheSameInExiftoolAndFfprobe)
{
    MetaDataStore s;
    MediaLib::ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = MediaLib::ImageFormat::YUV8Bit;
    f.image.width = 64;
    f.image.height = 48;
    // Comes out as the text Upper in the expected tags below.
    f.image.fieldOrder = 2;
    s.setFormat(f);
    s.setValue<std::wstring>(L"xmpDM:tapeName", L"Reel \u00e9 7");
    // These characters have a meaning in XML, so they come back intact only when the writer
    // escapes them and each reader undoes it.
    s.setValue<std::wstring>(L"dc:description[1]", L"Notes <&> here");
    s.setValue<std::wstring>(L"xmpDM:scene", L"Scene 4");
    s.setValue<std::wstring>(L"xmpDM:shotName", L"Take 2");
    s.setValue<std::wstring>(L"xmpDM:shotNumber", L"B");
    s.setValue<std::wstring>(L"xmpDM:isGood", L"TRUE");
    // Uses the same rate as the format set above, 25 frames a second. The alternate timecode is
    // not set, yet the export must give it the same value, as it does with the alternate reel
    // name.
    s.setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromStr(Vyn::Util::tcf25, "01:02:03:04"));

    // exiftool's tag names and the values it prints.
    const std::vector<std::pair<const char*, const char*>> exif = {
        {"XMP-xmpDM:StartTimecodeTimeValue", "01:02:03:04"},
        {"XMP-xmpDM:AltTimecodeTimeValue", "01:02:03:04"},
        {"XMP-xmpDM:TapeName", "Reel \xc3\xa9 7"},
        {"XMP-xmpDM:AltTapeName", "Reel \xc3\xa9 7"},
        {"XMP-xmpDM:VideoFieldOrder", "Upper"},
        {"XMP-dc:Description", "Notes <&> here"},
        {"XMP-xmpDM:Scene", "Scene 4"},
        {"XMP-xmpDM:ShotName", "Take 2"},
        {"XMP-xmpDM:ShotNumber", "B"},
        {"XMP-xmpDM:VideoFrameSizeW", "64"},
        {"XMP-xmpDM:VideoFrameSizeH", "48"},
        {"XMP-xmpDM:StartTimeScale", "25"},
        {"XMP-xmpDM:StartTimeSampleSize", "1"},
    };
    for (const char* name : {"clip.mov", "clip.mp4"}) {
        SCOPED_TRACE(name);
        const QString path = makeClip(name);
        tagFile(s, path);

        // The -G1 option puts the group in front of each name, which gives the keys of the table
        // above, and -n turns off exiftool's own rewording of values.
        const QJsonDocument doc =
            QJsonDocument::fromJson(run("exiftool", {"-j", "-a", "-G1", "-n", "-XMP:all", path}));
        // Output of a failed run is empty and parses to a null document, so this also stops the
        // loop when exiftool did not work.
        ASSERT_TRUE(doc.isArray());
        const QJsonObject tags = doc.array().at(0).toObject();
        // Goes through QVariant because exiftool prints number-like values as JSON numbers. A
        // direct toString on the number 64 would give an empty text.
        for (const auto& t : exif)
            EXPECT_EQ(tags.value(t.first).toVariant().toString().toStdString(), t.second) << t.first;
        EXPECT_EQ(tags.value("XMP-xmpDM:TimeFormat").toString().toStdString(), "25Timecode");
        // Lower-cased after the conversion, so a JSON true and the texts True or TRUE all pass.
        EXPECT_EQ(tags.value("XMP-xmpDM:IsGood").toVariant().toString().toLower().toStdString(), "true");

        // ffprobe's copy of the packet carries the same properties.
        const QJsonDocument probe = QJsonDocument::fromJson(
            run("ffprobe", {"-v", "error", "-export_xmp", "1", "-show_entries", "format_tags=xmp", "-of", "json", path}));
        // A missing object or key on the way yields an empty value instead of an error, and the
        // check for an empty packet below catches every such case at once.
        const QByteArray packet =
            probe.object().value("format").toObject().value("tags").toObject().value("xmp").toString().toUtf8();
        ASSERT_FALSE(packet.isEmpty());
        MetaDataStore probed;
        // The import returns the number of leaves it stored.
        EXPECT_GT(probed.updateFromXMPPacket(packet.constData(), size_t(packet.size())), 14u);
        for (const wchar_t* key :
             {L"xmpDM:startTimecode/xmpDM:timeValue", L"xmpDM:altTimecode/xmpDM:timeValue", L"xmpDM:timeFormat",
              L"xmpDM:tapeName", L"xmpDM:videoFieldOrder", L"dc:description[1]", L"xmpDM:scene", L"xmpDM:shotName",
              L"xmpDM:shotNumber", L"xmpDM:isGood"}) {
            auto it = probed.values().find(key);
            // The wide key is narrowed character by character for the message, which works because
            // the keys are plain ASCII.
            ASSERT_NE(it, probed.values().end()) << std::string(key, key + wcslen(key));
            // A key that the source store does not hold is compared with itself, so for it only
            // the presence counts. The exact checks after the loop cover the alternate timecode.
            EXPECT_EQ(it->second, s.values().count(key) ? s.values().at(key) : it->second);
        }
        EXPECT_EQ(probed.values().at(L"xmpDM:altTimecode/xmpDM:timeValue"), L"01:02:03:04");
        EXPECT_EQ(probed.values().at(L"xmpDM:videoFrameSize/stDim:w"), L"64");
        EXPECT_EQ(probed.values().at(L"xmpDM:startTimeScale"), L"25");

        // And our own import reads the file back.
        MetaDataStore back;
        // The import takes no argument and reads the file the store already names, so the path has
        // to be set first.
        back.setFilePath(path.toStdString());
        back.updateFromXMPInFile();
        EXPECT_EQ(back.getReelName(), L"Reel \u00e9 7");
        EXPECT_EQ(back.getNotes(), L"Notes <&> here");
        EXPECT_EQ(back.getInTimeCode(), L"01:02:03:04");
        EXPECT_EQ(back.getTimeCodeFormat(), L"25Timecode");
    }
}

// The opposite direction: exiftool writes the tags, so the import cannot pass just by undoing the
// habits of our own export.
TEST_F(XmpTest, ImportOfFilesTaggedByExiftool)
{
    for (const char* name : {"tagged.mov", "tagged.mp4"}) {
        SCOPED_TRACE(name);
        const QString path = makeClip(name);
        // The #= form writes the raw value without exiftool's conversion. Giving Subject twice
        // makes a list of two items, not one that replaces the other.
        run("exiftool", {"-q", "-overwrite_original", "-XMP-xmpDM:TapeName=Reel 9", "-XMP-dc:Description=Notes \xc3\xa9",
                         "-XMP-xmpDM:Scene=S1", "-XMP-xmpDM:ShotName=Take2",
                         "-XMP-xmpDM:StartTimecodeTimeValue=01:02:03:04",
                         "-XMP-xmpDM:StartTimecodeTimeFormat#=25Timecode", "-XMP-xmpDM:VideoFrameSizeW=64",
                         "-XMP-xmpDM:VideoFrameSizeH=48", "-XMP-dc:Subject=alpha", "-XMP-dc:Subject=beta",
                         "-XMP-xmpDM:ShotNumber=3", path});
        MetaDataStore s;
        ASSERT_EQ(s.setFilePath(path.toStdString()), 0u);
        // A key that is not in the file. It has to survive, since an import merges into the store
        // and does not start it afresh.
        s.setValue<std::wstring>(L"MediaLib:own", L"kept");
        s.updateFromXMPInFile();
        // A list of required leaves instead of a whole map, because the file may yield more than
        // exiftool was told to write. List items count from 1, so alpha is dc:subject[1].
        const std::vector<std::pair<const wchar_t*, const wchar_t*>> leaves = {
            {L"xmpDM:tapeName", L"Reel 9"},
            {L"dc:description[1]", L"Notes \u00e9"},
            {L"dc:description[1]/?xml:lang", L"x-default"},
            {L"xmpDM:scene", L"S1"},
            {L"xmpDM:shotName", L"Take2"},
            {L"xmpDM:shotNumber", L"3"},
            {L"xmpDM:startTimecode/xmpDM:timeValue", L"01:02:03:04"},
            {L"xmpDM:startTimecode/xmpDM:timeFormat", L"25Timecode"},
            {L"xmpDM:videoFrameSize/stDim:w", L"64"},
            {L"xmpDM:videoFrameSize/stDim:h", L"48"},
            {L"dc:subject[1]", L"alpha"},
            {L"dc:subject[2]", L"beta"},
            {L"MediaLib:own", L"kept"},
        };
        for (const auto& l : leaves) {
            auto it = s.values().find(l.first);
            ASSERT_NE(it, s.values().end()) << std::string(l.first, l.first + wcslen(l.first));
            EXPECT_EQ(it->second, l.second);
        }
        EXPECT_EQ(s.getReelName(), L"Reel 9");
        EXPECT_EQ(s.getInTimeCodeAsTc().ToString(false), "01:02:03:04");
        // The clip name is the file name up to its first dot, so tagged.mov gives tagged.
        EXPECT_EQ(s.getClipName(), w(QString(name).section('.', 0, 0)));
    }
}

// The file has the name of an AVI but not its structure, so the import has to fall back to looking
// for the packet's own markers.
TEST_F(XmpTest, PacketScanningWhenNoHandlerKnowsTheFile)
{
    MetaDataStore s;
    s.setValue<std::wstring>(L"xmpDM:tapeName", L"Scanned reel");
    std::unique_ptr<_Xmp, XmpFree> meta(xmp_new_empty());
    ASSERT_TRUE(s.getAsXMP(meta.get()));
    std::unique_ptr<_XmpString, StrFree> packet(xmp_string_new());
    // Options of 0 keep the packet wrapper, unlike the other exports here. A scan needs its
    // opening and closing marks to know where the packet begins and ends.
    ASSERT_TRUE(xmp_serialize(meta.get(), packet.get(), 0, 0));
    // Not a RIFF file: only a scan finds the wrapped packet between other bytes.
    QFile f(mDir.filePath("odd.avi"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, '\x5a'));
    f.write(xmp_string_cstr(packet.get()), qint64(xmp_string_len(packet.get())));
    f.write(QByteArray(1000, '\x00'));
    // Closed before the import so that the buffered bytes are in the file when it is opened again.
    f.close();
    MetaDataStore back;
    ASSERT_EQ(back.setFilePath(f.fileName().toStdString()), 0u);
    back.updateFromXMPInFile();
    EXPECT_EQ(back.getReelName(), L"Scanned reel");
    // The exported store never set this. The export writes FALSE for an unset value, so it arrives
    // through the packet along with the reel name.
    EXPECT_EQ(back.getIsGood(), L"FALSE");
}

namespace {

// Builds an MP4 or MOV box: a 32-bit size with the high byte first, the four-character type, then
// the body. The size counts its own 8 header bytes, so a body of one byte gives 9. Boxes nest by
// passing one as the body of another.
QByteArray box(const char* type, const QByteArray& body)
{
    QByteArray b(4, '\0');
    const uint32_t size = uint32_t(8 + body.size());
    b[0] = char(size >> 24);
    b[1] = char(size >> 16);
    b[2] = char(size >> 8);
    b[3] = char(size);
    return b + QByteArray(type, 4) + body;
}

// Puts the processing instructions around the RDF that mark a packet for scanners. The three bytes
// in begin are the UTF-8 byte order mark, which tells a reader the encoding.
QByteArray wrapped(const std::string& rdf)
{
    return QByteArray("<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>") +
           QByteArray::fromStdString(rdf) + "<?xpacket end=\"w\"?>";
}

// The inner text goes in as property elements. Just the x, rdf and xmpDM prefixes are declared
// here, so it can use no others without making the XML invalid.
std::string rdfWith(const std::string& inner)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:xmpDM='http://ns.adobe.com/xmp/1.0/DynamicMedia/'>" +
           inner + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

} // namespace

TEST_F(XmpTest, FilesWithPacketsTheToolkitCannotTakeAreNotParsed)
{
    // Nested far beyond what the toolkit's recursive parser survives.
    std::string deep = "<xmpDM:tracks>";
    // Each round opens two elements, 600000 levels in all, and the second loop closes them in
    // turn. The XML is therefore well formed and about 10.8 million bytes long; its depth is the
    // reason to refuse it.
    for (int i = 0; i < 300000; ++i)
        deep += "<rdf:Bag><rdf:li>";
    deep += "x";
    for (int i = 0; i < 300000; ++i)
        deep += "</rdf:li></rdf:Bag>";
    deep += "</xmpDM:tracks>";
    const QByteArray deepPacket = wrapped(rdfWith(deep));
    const QByteArray goodPacket = wrapped(rdfWith("<xmpDM:tapeName>Boxed</xmpDM:tapeName>"));
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    const QByteArray ftypQt = box("ftyp", QByteArray("qt  \0\0\x02\0qt  ", 12));
    const QByteArray ftypMp4 = box("ftyp", QByteArray("isom\0\0\x02\0isom", 12));
    const QByteArray uuid("\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16);
    // The two containers keep the packet in different places: MOV in an XMP_ box inside moov and
    // udta, MP4 in a top-level uuid box whose body starts with a 16-byte id.
    auto mov = [&](const QByteArray& p) { return ftypQt + box("moov", box("udta", box("XMP_", p))) + box("mdat", "x"); };
    auto mp4 = [&](const QByteArray& p) { return ftypMp4 + box("uuid", uuid + p) + box("mdat", "x"); };
    auto avi = [&](const QByteArray& p) {
        // RIFF chunks start on even offsets, so an odd packet gets one zero byte after it. The
        // size field holds the length without that byte, low byte first, and sits at offset 8
        // after the two four-character names.
        QByteArray list = "AVI _PMX" + QByteArray(4, '\0') + p + QByteArray(p.size() & 1, '\0');
        const uint32_t n = uint32_t(p.size());
        for (int i = 0; i < 4; ++i)
            list[8 + i] = char(n >> (8 * i));
        QByteArray riff = "RIFF" + QByteArray(4, '\0') + list;
        // The outer size counts all that follows the field itself, including the padding.
        for (int i = 0; i < 4; ++i)
            riff[4 + i] = char(uint32_t(list.size()) >> (8 * i));
        return riff;
    };
    // No RIFF header in spite of the name the files get, so the packet can be found by a scan
    // alone.
    auto wav = [&](const QByteArray& p) { return QByteArray(300, 'w') + p + QByteArray(300, '\0'); };
    // The reel column is the tape name after the import; before means that nothing was taken. Each
    // container also appears with a small packet, which shows that the deep one was found and
    // refused, not overlooked. In the cut file the limit of 4000 bytes applies to the moov box,
    // after a 20-byte ftyp box.
    const struct {
        const char* name;
        QByteArray bytes;
        const wchar_t* reel;
    } files[] = {
        {"deep.mov", mov(deepPacket), L"before"}, {"deep.mp4", mp4(deepPacket), L"before"},
        {"deep.wav", wav(deepPacket), L"before"}, {"good.mov", mov(goodPacket), L"Boxed"},
        {"good.mp4", mp4(goodPacket), L"Boxed"},  {"good.wav", wav(goodPacket), L"Boxed"},
        {"deep.avi", avi(deepPacket), L"before"}, {"good.avi", avi(goodPacket), L"Boxed"},
        // A box that claims more than the file holds is read up to the end of the file.
        {"cut.mov", ftypQt + box("moov", box("udta", box("XMP_", deepPacket))).left(4000), L"before"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        QFile out(mDir.filePath(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        MetaDataStore s;
        ASSERT_EQ(s.setFilePath(out.fileName().toStdString()), 0u);
        s.setValue<std::wstring>(L"xmpDM:tapeName", L"before");
        // Emptied after the set-up calls, so that the lines counted below come from the import.
        g_log.clear();
        EXPECT_NO_THROW(s.updateFromXMPInFile());
        EXPECT_EQ(s.getReelName(), f.reel);
        // A refused packet must leave a trace in the log. For an accepted one the test asks
        // nothing of the log.
        if (std::wstring(f.reel) == L"before") {
            EXPECT_FALSE(g_log.empty());
        }
    }
}

// Covers a movie without tags, a frame of a sequence whose folder is empty, and a movie that does
// not exist. In each case the store must come out with its values intact.
TEST_F(XmpTest, NothingToImport)
{
    const QString plain = makeClip("plain.mov");
    const QString seqDir = mDir.filePath("Seq");
    ASSERT_TRUE(testsupport::madeFolder(seqDir));
    const std::vector<std::string> paths = {plain.toStdString(), (seqDir + "/Seq_0001.dpx").toStdString(),
                                            mDir.filePath("missing.mov").toStdString()};
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        MetaDataStore s;
        // Setting the path succeeds for absent files too; the import is where the absence shows.
        ASSERT_EQ(s.setFilePath(p), 0u);
        s.setValue<std::wstring>(L"xmpDM:tapeName", L"before");
        // A copy, not a reference, taken after the path and the reel are set. It is what the
        // import must leave in place.
        const auto before = s.values();
        s.updateFromXMPInFile();
        if (p == plain.toStdString()) {
            // The movie handler may add what it reads from the movie header; nothing of ours changes.
            for (const auto& kv : before)
                EXPECT_EQ(s.values().at(kv.first), kv.second);
        } else {
            EXPECT_EQ(s.values(), before);
        }
    }
    // A malformed container code ends the import quietly.
    MetaDataStore bad;
    // The middle character is the letter O, so the text starts like a number but is not one.
    bad.setValue<std::wstring>(L"MediaLib:videoContainer", L"1O2");
    const auto before = bad.values();
    EXPECT_NO_THROW(bad.updateFromXMPInFile());
    EXPECT_EQ(bad.values(), before);
}

// Feeds packets directly, without a file. The import must not throw, must report how many leaves
// it stored and must leave the values it did not replace.
TEST_F(XmpTest, BadPacketsImportWhatTheyCan)
{
    const std::string head = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                             "rdf:about='' xmlns:xmpDM='http://ns.adobe.com/xmp/1.0/DynamicMedia/' "
                             "xmlns:xmp='http://ns.adobe.com/xap/1.0/'>";
    const std::string tail = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // Opened 10000 levels deep and never closed, so this packet is broken as well as deep.
    std::string deep = head + "<xmpDM:tracks>";
    for (int i = 0; i < 5000; ++i)
        deep += "<rdf:Bag><rdf:li>";
    // More items than the import keeps. It stores leaves up to its limit and drops the rest, where
    // the overlong text below makes it store nothing.
    std::string big = head + "<xmpDM:markers><rdf:Seq>";
    for (int i = 0; i < 70000; ++i)
        big += "<rdf:li>v</rdf:li>";
    big += "</rdf:Seq></xmpDM:markers>" + tail;
    // 17 << 20 is 17825792 characters in a single leaf.
    std::string longText = head + "<xmpDM:scene>" + std::string(17u << 20, 'a') + "</xmpDM:scene>" + tail;

    // The truncated case cuts 10 characters past the head, inside the opening scene tag. In the
    // two bad stamp cases the count is 1 because the scene is stored while the stamp beside it is
    // left out.
    const struct {
        const char* name;
        std::string packet;
        size_t leaves; // leaves stored
    } cases[] = {
        {"well formed", head + "<xmpDM:scene>S</xmpDM:scene>" + tail, 1},
        {"truncated", (head + "<xmpDM:scene>S</xmpDM:scene>" + tail).substr(0, head.size() + 10), 0},
        {"not xml", "\x01\x02garbage<<>>", 0},
        {"empty", "", 0},
        {"deeply nested", deep, 0},
        {"too many leaves", big, MediaLib::kXmpImportMaxLeaves},
        {"too much text", longText, 0},
        {"stamp that is no date", head + "<xmp:ModifyDate>yesterday</xmp:ModifyDate><xmpDM:scene>S</xmpDM:scene>" + tail,
         1},
        {"stamp out of range",
         head + "<xmp:ModifyDate>99999999999-01-01T00:00:00+00:00</xmp:ModifyDate><xmpDM:scene>S</xmpDM:scene>" + tail, 1},
        {"good stamp", head + "<xmp:ModifyDate>2020-01-02T03:04:05+01:00</xmp:ModifyDate>" + tail, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetaDataStore s;
        // An older valid stamp, so that a refused one can be seen to leave it in place.
        s.setValue<std::wstring>(L"xmp:ModifyDate", L"2019-05-05T05:05:05+00:00");
        s.setValue<std::wstring>(L"MediaLib:clipName", L"kept");
        // Declared outside because the macro runs its statement in a block of its own, and the
        // count is needed afterwards.
        size_t n = 0;
        EXPECT_NO_THROW(n = s.updateFromXMPPacket(c.packet.data(), c.packet.size()));
        EXPECT_EQ(n, c.leaves);
        EXPECT_EQ(s.getClipName(), L"kept");
        EXPECT_NO_THROW(s.getMetaDataTimeStampTime());
        if (std::string(c.name) == "good stamp")
            EXPECT_EQ(s.getMetaDataTimeStampTime(), 1577934245);
        else
            EXPECT_EQ(s.getMetadataTimeStamp(), L"2019-05-05T05:05:05+00:00");
    }

    // The typed keys refuse what their reads could not convert.
    const struct {
        const wchar_t* key;
        const wchar_t* value;
        bool accepted;
    } typed[] = {
        {L"MediaLib:imageWidth", L"12a", false},     {L"MediaLib:imageWidth", L"1920", true},
        {L"MediaLib:MaxCLL", L" 7", false},          {L"MediaLib:DisplayPrimaryRedX", L"70000", false},
        {L"MediaLib:isDropFrame", L"true", false},   {L"MediaLib:isDropFrame", L"01", true},
        {L"MediaLib:clipFrameCount", L"-3", true},   {L"MediaLib:clipFrameCount", L"3x", false},
        {L"MediaLib:audioSampleCount", L"1e9", false}, {L"xmpDM:scene", L"anything", true},
        {L"xmp:ModifyDate", L"2020-01-02T03:04:05Z", false},
    };
    for (const auto& t : typed)
        EXPECT_EQ(MetaDataStore::acceptsImportedValue(t.key, t.value), t.accepted)
            << std::string(t.key, t.key + wcslen(t.key));
}
