// Damaged and bloated profiles against the simulated switcher: a profile of more items than any
// switcher holds, or of one item twice, is refused at once with its memory bounded while it is
// read and given back after (peak resident bytes from VmHWM, held heap bytes from mallinfo2), and
// values the switcher does not take are clamped, cut or left out, each named by the restore.
#include "PlatformMemory.h"
#include "ProfileAudioSupport.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileVideoSupport.h"
#include "SimSession.h"
#include "VynCommonQt.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace profilesim;

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
qint64 statusBytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// Starts a new peak: VmHWM reads the resident size from here on.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The bloated profile: the studio's header and `lines` blocks, each one line.
QByteArray bloated(int lines, const QByteArray& line)
{
    QByteArray out = "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n<MixEffectBlocks>\n";
    out.reserve(out.size() + lines * (line.size() + 1) + 64);
    for (int i = 0; i < lines; ++i)
        out += line + '\n';
    return out + "</MixEffectBlocks>\n</Profile>\n";
}

struct BloatRow {
    const char* name;
    int lines;
    const char* line;
    const char* error;
};

} // namespace

// 250,001 and 200,000 lines of one block (16 MB and 12.8 MB), two blocks of one index, blocks of
// many indices and 16 MB of small items: each is refused naming what is wrong, at most 16 times
// its size is taken at the peak, and three refusals in a row hold no more than 64 MB of heap over
// what was held before.
TEST(BoundedProfileRead, AProfileOfMoreItemsThanASwitcherHoldsIsRefusedAtOnceAndGivesItsMemoryBack)
{
    sim::Topology studio = sim::Topology::Studio();
    studio.cameraControl = true;
    testsupport::SimSession s(studio);
    ASSERT_TRUE(s.ok()) << s.error();
    QTemporaryDir dir;
    const QByteArray block = "<MixEffectBlock index=\"0\"><Program input=\"1\"/></MixEffectBlock>";
    const BloatRow rows[] = {
        {"16 MB of one block", 250001, block.constData(), "MixEffectBlocks holds two MixEffectBlock items of index 0"},
        {"12.8 MB of one block", 200000, block.constData(), "MixEffectBlocks holds two MixEffectBlock items of index 0"},
        {"two blocks of one index", 2, block.constData(), "MixEffectBlocks holds two MixEffectBlock items of index 0"},
    };
    // Indices that differ: the count refuses the fifth block.
    QByteArray counted = "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n<MixEffectBlocks>\n";
    for (int i = 0; i < 250001; ++i)
        counted += "<MixEffectBlock index=\"" + QByteArray::number(i) + "\"><Program input=\"1\"/></MixEffectBlock>\n";
    counted += "</MixEffectBlocks>\n</Profile>\n";

    struct File {
        QString path;
        qint64 size;
        const char* error;
    };
    QList<File> files;
    for (const BloatRow& row : rows) {
        const QString path = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".xml"));
        const QByteArray bytes = bloated(row.lines, row.line);
        writeFile(path, bytes);
        files.append({path, bytes.size(), row.error});
    }
    const QString countedPath = dir.filePath(QStringLiteral("counted.xml"));
    writeFile(countedPath, counted);
    files.append({countedPath, counted.size(), "MixEffectBlocks holds more than 4 MixEffectBlock items"});
    counted.clear();
    counted.squeeze();

    // 16 MB of the small items a collection may hold by the thousand: operations of one macro,
    // camera parameters, clip frames. Each stops at its collection's limit.
    const struct {
        const char* name;
        QByteArray open, item, close;
        const char* error;
    } small[] = {
        {"operations", "<MacroPool><Macro index=\"0\" name=\"m\">", "<Op id=\"MacroSleep\" frames=\"25\"/>",
         "</Macro></MacroPool>", "Macro[0] holds more than 10000 Op items"},
        {"camera parameters", "<CameraControl>",
         "<Parameter device=\"1\" category=\"Video\" parameter=\"SensorGain\" value=\"16\"/>", "</CameraControl>",
         "CameraControl holds more than 20000 Parameter items"},
        {"clip frames", "<MediaPool><Clips><Clip index=\"0\" name=\"c\">", "<Frame index=\"%1\"/>",
         "</Clip></Clips></MediaPool>", "Clip[0] holds more than 20000 Frame items"},
    };
    for (const auto& row : small) {
        QByteArray bytes = "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n" + row.open + '\n';
        for (int i = 0; bytes.size() < (16 << 20); ++i)
            bytes += QByteArray(row.item).replace("%1", QByteArray::number(i)) + '\n';
        bytes += row.close + "\n</Profile>\n";
        const QString path = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".xml"));
        writeFile(path, bytes);
        files.append({path, bytes.size(), row.error});
    }

    Platform::releaseFreeMemory();
    const uint64_t heldBefore = Platform::heapBytesInUse();
    ASSERT_GT(heldBefore, 0u) << "mallinfo2 is not available";
    for (int round = 0; round < 3; ++round) {
        for (const File& f : files) {
            SCOPED_TRACE(f.path.toStdString());
            Platform::releaseFreeMemory();
            const qint64 rssBefore = statusBytes("VmRSS");
            ASSERT_TRUE(resetPeak());
            TaskEnd end;
            ASSERT_TRUE(run(new ProfileTaskLoadFromFile(f.path, s.root()), end));
            const qint64 peak = statusBytes("VmHWM") - rssBefore;
            EXPECT_FALSE(end.success);
            EXPECT_TRUE(end.error.contains(QLatin1String(f.error))) << end.error.toStdString();
            EXPECT_LE(peak, 16 * qMax<qint64>(f.size, 1 << 20)) << "peak " << peak << " for " << f.size << " bytes";
            end.tree.reset();
            Platform::releaseFreeMemory();
        }
        const uint64_t held = Platform::heapBytesInUse();
        EXPECT_LE(qint64(held) - qint64(heldBefore), 64ll << 20) << "held " << held << " after round " << round;
    }
}

namespace {

// Sets the attribute `key` of the first element that starts with `tag` ("<Input id=\"1\"").
bool setAttribute(QByteArray& xml, const QByteArray& tag, const char* key, const QByteArray& value)
{
    const int start = xml.indexOf(tag);
    if (start < 0)
        return false;
    const int end = xml.indexOf('>', start);
    const QByteArray element = xml.mid(start, end - start);
    const QRegularExpression attribute(QStringLiteral("\\s%1=\"[^\"]*\"").arg(QLatin1String(key)));
    QString text = QString::fromUtf8(element);
    const QString replacement = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(key), QString::fromUtf8(value));
    if (text.contains(attribute))
        text.replace(attribute, replacement);
    else
        text += replacement;
    xml.replace(start, element.size(), text.toUtf8());
    return true;
}

} // namespace

// A fly key at -1e9, 1e40 and 99999 with a position that is no number, a wipe symmetry of 500 %,
// and input names of 10,000 characters and with control characters: the switcher gets each value
// clamped to its range or nothing, and the restore names every one.
TEST(RestoredValues, ValuesTheSwitcherDoesNotTakeAreClampedOrLeftOutAndNamed)
{
    testsupport::SimSession a(video::topology());
    testsupport::SimSession b(video::topology());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("Saved.xml"));
    ASSERT_TRUE(saveFrom(a.root(), saved));
    QByteArray xml = readFile(saved);
    ASSERT_TRUE(setAttribute(xml, "<FlyParameters ", "xPosition", "-1e9"));
    ASSERT_TRUE(setAttribute(xml, "<FlyParameters ", "rotation", "1e40"));
    ASSERT_TRUE(setAttribute(xml, "<FlyParameters ", "ySize", "99999"));
    ASSERT_TRUE(setAttribute(xml, "<FlyParameters ", "yPosition", "NaN"));
    ASSERT_TRUE(setAttribute(xml, "<WipeParameters ", "symmetry", "500"));
    ASSERT_TRUE(setAttribute(xml, "<Input id=\"1\"", "longName", QByteArray(10000, 'L')));
    ASSERT_TRUE(setAttribute(xml, "<Input id=\"2\"", "longName", "a&#9;b&#10;c"));
    ASSERT_TRUE(setAttribute(xml, "<Input id=\"2\"", "shortName", "TOOLONG"));
    const QString path = dir.filePath(QStringLiteral("Damaged.xml"));
    writeFile(path, xml);

    COMPtr<IVynSwitcherKeyFlyParameters> fly = video::fly(b.root(), 0);
    ASSERT_TRUE(fly);
    double yBefore = 0;
    ASSERT_EQ(fly->GetPositionY(&yBefore), S_OK);

    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_FALSE(success);
    const QString all = failures.join('\n');
    for (const char* named : {"FlyParameters: 'xPosition' -1000000000 is outside -1000 to 1000; -1000 is restored",
                              "FlyParameters: 'rotation' 1e+40 is outside -32759 to 32759; 32759 is restored",
                              "FlyParameters: 'ySize' 99999 is outside 0 to 99.99; 99.99 is restored",
                              "FlyParameters: 'yPosition' NaN is not a finite number; it is not restored",
                              "WipeParameters: 'symmetry' 500 is outside 0 to 100; 100 is restored",
                              "Input[id 1]: 'longName' is longer than 20 bytes; its first 20 characters are restored",
                              "Input[id 2]: 'longName' holds characters a name cannot have; it is not restored",
                              "Input[id 2]: 'shortName' is longer than 4 characters; its first 4 are restored"})
        EXPECT_TRUE(all.contains(QLatin1String(named))) << named << " in\n" << all.toStdString();

    EXPECT_TRUE(testsupport::waitUntil([&] {
        double x = 0, y = 0, ySize = 0, rotation = 0;
        return fly->GetPositionX(&x) == S_OK && fly->GetPositionY(&y) == S_OK && fly->GetSizeY(&ySize) == S_OK &&
               fly->GetRotation(&rotation) == S_OK && x == -1000.0 && y == yBefore && std::fabs(ySize - 99.99) < 1e-9 &&
               rotation == 32759.0;
    }));
    double x = 0, rotation = 0;
    fly->GetPositionX(&x);
    fly->GetRotation(&rotation);
    EXPECT_EQ(x, -1000.0);
    EXPECT_EQ(rotation, 32759.0);

    // The names: the long one cut to 20 bytes, the one with control characters left as it was.
    auto names = [&] {
        QStringList out;
        COMPtr<IVynSwitcherInputIterator> it;
        if (b.root()->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) != S_OK || !it)
            return out;
        COMPtr<IVynSwitcherInput> in;
        while (it->Next(in.out()) == S_OK && in) {
            AdaptableString name;
            if (in->GetLongName(name) == S_OK)
                out << QString(name);
        }
        return out;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return names().contains(QString(20, QLatin1Char('L'))); }))
        << names().join(',').toStdString();
    for (const QString& n : names())
        EXPECT_FALSE(n.contains(QLatin1Char('\t')) || n.contains(QLatin1Char('\n'))) << n.toStdString();
}

namespace {

using Reading = std::function<double(IVynSwitcher*)>;

template <class I>
Reading readVia(std::function<COMPtr<I>(IVynSwitcher*)> find, HRESULT (I::*get)(double*))
{
    return [find, get](IVynSwitcher* root) {
        COMPtr<I> object = find(root);
        double v = std::nan("");
        if (!object || (object.get()->*get)(&v) != S_OK)
            return std::nan("");
        return v;
    };
}

double previewInput(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMixEffectBlock> block = video::firstBlock(root);
    VynSwitcherInputId input = 0;
    return block && block->GetPreviewInput(&input) == S_OK ? double(input) : std::nan("");
}

double mixRate(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMixEffectBlock> block = video::firstBlock(root);
    auto mix = video::query<IVynSwitcherTransitionMixParameters>(block.get(), IID_IVynSwitcherTransitionMixParameters);
    uint32_t rate = 0;
    return mix && mix->GetRate(&rate) == S_OK ? double(rate) : std::nan("");
}

COMPtr<IVynSwitcherKeyLumaParameters> luma(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherKey> k = video::key(root, 0);
    return video::query<IVynSwitcherKeyLumaParameters>(k.get(), IID_IVynSwitcherKeyLumaParameters);
}

COMPtr<IVynSwitcherDownstreamKey> firstDsk(IVynSwitcher* root) { return video::dsk(root, 0); }

COMPtr<IVynSwitcherInputColor> firstColour(IVynSwitcher* root) { return video::color(root, 2001); }

COMPtr<IVynSwitcherAudioInput> firstAudioInput(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherAudioMixer> mixer = classicmixer::mixerOf(root);
    COMPtr<IVynSwitcherAudioInputIterator> it;
    COMPtr<IVynSwitcherAudioInput> in;
    if (mixer && mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, it.outVoid()) == S_OK && it)
        it->Next(in.out());
    return in;
}

// One value of a saved profile changed: what the restore names (nothing for a value the switcher
// takes as written) and what the switcher then holds (NaN: what it held before).
struct ValueRow {
    const char* name;
    const char* tag;
    const char* key;
    const char* text;
    const char* named;
    double held;
    Reading read;
};

} // namespace

// Every value the restore does not send as written is named, whatever its area: a number of the
// wrong type or none at all is left out, a fraction outside 0 to 1 is clamped, and one the
// library refuses is named as refused; a value in range is sent as it stands, with nothing named.
TEST(RestoredValues, EveryValueNotSentAsWrittenIsNamed)
{
    const double kSame = std::nan("");
    const Reading lumaClip = readVia<IVynSwitcherKeyLumaParameters>(luma, &IVynSwitcherKeyLumaParameters::GetClip);
    const Reading lumaGain = readVia<IVynSwitcherKeyLumaParameters>(luma, &IVynSwitcherKeyLumaParameters::GetGain);
    const Reading dskClip = readVia<IVynSwitcherDownstreamKey>(firstDsk, &IVynSwitcherDownstreamKey::GetClip);
    const Reading dskGain = readVia<IVynSwitcherDownstreamKey>(firstDsk, &IVynSwitcherDownstreamKey::GetGain);
    const Reading colourLuma = readVia<IVynSwitcherInputColor>(firstColour, &IVynSwitcherInputColor::GetLuma);
    const Reading audioGain = readVia<IVynSwitcherAudioInput>(firstAudioInput, &IVynSwitcherAudioInput::GetGain);
    const Reading audioBalance = readVia<IVynSwitcherAudioInput>(firstAudioInput, &IVynSwitcherAudioInput::GetBalance);
    const ValueRow rows[] = {
        {"preview in range", "<Preview ", "input", "2002", nullptr, 2002, previewInput},
        {"preview not a number", "<Preview ", "input", "NaN", "'input' NaN is not a whole number", kSame, previewInput},
        {"preview infinite", "<Preview ", "input", "inf", "'input' inf is not a whole number", kSame, previewInput},
        {"preview far out", "<Preview ", "input", "-1000000000", "'Preview' node 'input' property", kSame, previewInput},
        {"mix rate in range", "<MixParameters ", "rate", "40", nullptr, 40, mixRate},
        {"mix rate negative", "<MixParameters ", "rate", "-1e9", "'rate' -1e9 is not a whole number", kSame, mixRate},
        {"mix rate fraction", "<MixParameters ", "rate", "2.5", "'rate' 2.5 is not a whole number", kSame, mixRate},
        {"mix rate far out", "<MixParameters ", "rate", "1000000000", "'MixParameters' node 'rate' property", kSame, mixRate},
        {"key clip in range", "<LumaParameters ", "clip", "25", nullptr, 0.25, lumaClip},
        {"key clip far out", "<LumaParameters ", "clip", "1e9", "'clip' 1000000000 is outside 0 to 100; 100 is restored", 1.0, lumaClip},
        {"key clip not a number", "<LumaParameters ", "clip", "NaN", "'clip' NaN is not a finite number", kSame, lumaClip},
        {"key gain in range", "<LumaParameters ", "gain", "40", nullptr, 0.4, lumaGain},
        {"key gain far out", "<LumaParameters ", "gain", "-1e9", "'gain' -1000000000 is outside 0 to 100; 0 is restored", 0.0, lumaGain},
        {"key gain minus infinity", "<LumaParameters ", "gain", "-inf", "'gain' is not a finite number", kSame, lumaGain},
        {"downstream clip in range", "<DownstreamKey ", "clip", "30", nullptr, 0.3, dskClip},
        {"downstream clip far out", "<DownstreamKey ", "clip", "1e9", "'clip' 1000000000 is outside 0 to 100; 100 is restored", 1.0, dskClip},
        {"downstream gain below", "<DownstreamKey ", "gain", "-5", "'gain' -5 is outside 0 to 100; 0 is restored", 0.0, dskGain},
        {"colour luma in range", "<ColorGenerator ", "luma", "60", nullptr, 0.6, colourLuma},
        {"colour luma far out", "<ColorGenerator ", "luma", "250", "'luma' 250 is outside 0 to 100; 100 is restored", 1.0, colourLuma},
        {"audio gain in range", "<AudioInput ", "gain", "-6", nullptr, -6.0, audioGain},
        {"audio gain not a number", "<AudioInput ", "gain", "NaN", "'gain' NaN is not a finite number", kSame, audioGain},
        {"audio gain far out", "<AudioInput ", "gain", "1e9", "'gain' 1000000000 is outside -inf to 6.02", 6.0204, audioGain},
        {"audio gain silent", "<AudioInput ", "gain", "-inf", nullptr, -std::numeric_limits<double>::infinity(), audioGain},
        {"audio balance far out", "<AudioInput ", "balance", "-5", "'balance' -5 is outside -1 to 1; -1 is restored", -1.0, audioBalance},
    };

    sim::Topology topology = video::topology();
    topology.classicAudio = true;
    topology.audioInputs = 4;
    testsupport::SimSession a(topology);
    testsupport::SimSession b(topology);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("Saved.xml"));
    ASSERT_TRUE(saveFrom(a.root(), saved));
    const QByteArray original = readFile(saved);

    for (const ValueRow& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray xml = original;
        ASSERT_TRUE(setAttribute(xml, row.tag, row.key, row.text));
        const QString path = dir.filePath(QStringLiteral("Changed.xml"));
        writeFile(path, xml);
        const double before = row.read(b.root());
        ASSERT_FALSE(std::isnan(before));
        ASSERT_TRUE(restoreNaming(b.root(), path, row.named));
        const double held = std::isnan(row.held) ? before : row.held;
        // The restore has ended once its sends are answered; a value left out stays as it was.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const double v = row.read(b.root());
            return v == held || std::fabs(v - held) < 1e-3;
        }))
            << "holds " << row.read(b.root()) << ", expected " << held;
    }
}
