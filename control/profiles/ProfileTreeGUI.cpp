/*
 * Binds the generic profile tree to a switcher and answers the limit questions of the file walk.
 * setUp hangs the root properties and the area nodes on the tree, with the same switcher pointer
 * for each area. While a file is read, the walk asks itemLimit before it creates an item from a
 * template, and checkReadValue after it has parsed an attribute. A value that does not fit is
 * corrected or reset in the property itself, and the returned text becomes its read note, which
 * the restore walk reports later.
 */
#include "ProfileTreeGUI.h"

#include "COMPtr.h"
#include "ProfileAudioMixer.h"
#include "ProfileAuxiliaries.h"
#include "ProfileCameraControl.h"
#include "ProfileDisplayClocks.h"
#include "ProfileDownstreamKeys.h"
#include "ProfileMacros.h"
#include "ProfileMediaPool.h"
#include "ProfileMediaPlayers.h"
#include "ProfileMixEffectBlocks.h"
#include "ProfileNode.h"
#include "ProfileQuadrels.h"
#include "ProfileSettings.h"
#include "ProfileStreamingRecording.h"
#include "ProfileTessaras.h"
#include "ProfileVeltrixAudioMixer.h"
#include "VynProducts.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherPrivate.h"

#include <QXmlStreamWriter>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// How many items of each kind one parent may hold, and the attribute that tells them apart: the
// counts the switchers' topology, their tables (four blocks, four keys, four media players) and
// their wire fields allow, so no profile of a real switcher comes near them.
struct ItemRow {
    const char* element;
    ProfileTree::ItemLimit limit;
};

// The count applies per parent element, since the read walk counts afresh for each node: four
// blocks may hold four keys each. The item after the last allowed one, such as a fifth Key, ends
// the read with an error. A null key turns the duplicate check off, so Op elements are only
// counted.
const ItemRow kItemRows[] = {
    {"MixEffectBlock", {4, "index"}},
    {"Key", {4, "index"}},
    {"DownstreamKey", {16, "index"}},
    {"ColorGenerator", {16, "index"}},
    {"Auxiliary", {255, "index"}},
    {"Counter", {16, "index"}},
    {"MediaPlayer", {4, "index"}},
    {"MultiView", {16, "index"}},
    {"Window", {255, "index"}},
    {"Quadrel", {255, "id"}},
    {"Tessara", {16, "index"}},
    {"Box", {255, "index"}},
    {"Input", {1000, "id"}},
    {"AudioInput", {1000, "id"}},
    {"AudioSource", {16, "id"}},
    {"EqualizerBand", {16, "index"}},
    {"AudioMonitorOutput", {16, "index"}},
    {"AudioHeadphoneOutput", {16, "index"}},
    {"AudioMonitor", {16, "index"}},
    {"TalkbackInput", {1000, "audioInputId"}},
    {"MixMinusOutput", {255, "index"}},
    {"Remote", {255, "index"}},
    {"Button", {1000, "index"}},
    {"Macro", {255, "index"}},
    {"Op", {10000, nullptr}},
    {"Still", {1000, "index"}},
    {"Frame", {20000, "index"}},
    {"Audio", {1, nullptr}},
    {"Parameter", {20000, nullptr}},
    {"Property", {20000, nullptr}},
};

// An item the table does not name.
constexpr ProfileTree::ItemLimit kOtherItems = {1000, "index"};

// The documented range of a number the switcher takes, in the property's own unit: the values the
// library would clamp without a word. The fly key's key frames take what the fly key takes.
// The classic mixer's gains in dB: minus infinity up to the largest linear gain, 65535 / 32768.
const double kClassicGainMax = 20.0 * std::log10(65535.0 / 32768.0);
// As a row's minimum this also tells checkNumber to let minus infinity through; with a finite
// minimum an infinite value is refused.
const double kNoGain = -std::numeric_limits<double>::infinity();

// One limit, found by element name and attribute key together, because the same key has different
// ranges in different elements: xPosition runs to 1000 in FlyParameters but to 1 in
// WipeParameters.
struct RangeRow {
    const char* element;
    const char* key;
    double min;
    double max;
};

// Bounds are compared with the stored value, before the multiplier that the file's text carries.
// With a multiplier of 100, a bound of 1.0 would be shown as 100.
const RangeRow kRangeRows[] = {
    {"FlyParameters", "xPosition", -1000.0, 1000.0},
    {"FlyParameters", "yPosition", -1000.0, 1000.0},
    {"FlyParameters", "xSize", 0.0, 99.99},
    {"FlyParameters", "ySize", 0.0, 99.99},
    {"FlyParameters", "rotation", -32759.0, 32759.0},
    {"WipeParameters", "symmetry", 0.0, 1.0},
    {"WipeParameters", "xPosition", 0.0, 1.0},
    {"WipeParameters", "yPosition", 0.0, 1.0},
    {"WipeParameters", "borderWidth", 0.0, 1.0},
    {"WipeParameters", "borderSoftness", 0.0, 1.0},
    {"PatternParameters", "size", 0.0, 1.0},
    {"PatternParameters", "symmetry", 0.0, 1.0},
    {"PatternParameters", "softness", 0.0, 1.0},
    {"PatternParameters", "xPosition", 0.0, 1.0},
    {"PatternParameters", "yPosition", 0.0, 1.0},
    {"LumaParameters", "clip", 0.0, 1.0},
    {"LumaParameters", "gain", 0.0, 1.0},
    {"ChromaParameters", "gain", 0.0, 1.0},
    {"ChromaParameters", "ySuppress", 0.0, 1.0},
    {"ChromaParameters", "lift", 0.0, 1.0},
    {"DownstreamKey", "clip", 0.0, 1.0},
    {"DownstreamKey", "gain", 0.0, 1.0},
    {"DVEParameters", "clip", 0.0, 1.0},
    {"DVEParameters", "gain", 0.0, 1.0},
    {"StingerParameters", "clip", 0.0, 1.0},
    {"StingerParameters", "gain", 0.0, 1.0},
    {"Tessara", "artClip", 0.0, 1.0},
    {"Tessara", "artGain", 0.0, 1.0},
    {"ColorGenerator", "saturation", 0.0, 1.0},
    {"ColorGenerator", "luma", 0.0, 1.0},
    {"MultiView", "vuMeterOpacity", 0.0, 1.0},
    {"AudioMixer", "programOutGain", kNoGain, kClassicGainMax},
    {"AudioMixer", "programOutBalance", -1.0, 1.0},
    {"AudioInput", "gain", kNoGain, kClassicGainMax},
    {"AudioInput", "balance", -1.0, 1.0},
    {"AudioMonitorOutput", "gain", kNoGain, kClassicGainMax},
    {"AudioMonitorOutput", "dimLevel", 0.0, 1.0},
};

bool is(const QString& text, const char* name) { return text == QLatin1String(name); }

// Maps both key frames to the fly key's rows, so a change to a FlyParameters range changes theirs
// too.
QString rangeElement(const QString& element)
{
    return is(element, "KeyFrameA") || is(element, "KeyFrameB") ? QStringLiteral("FlyParameters") : element;
}

// The text as the file has it, the way the property writes it.
QString shown(double value, const ProfilePropertyFloat* p)
{
    return QString::number(value * p->multiplier(), 'g', 10);
}

// Returns an empty text when the property is unset or in range. Otherwise it changes the property
// and returns the end of a sentence, which the read walk puts after the place and the key.
QString checkNumber(ProfilePropertyFloat* p, double min, double max)
{
    double value = 0.0;
    if (!p->value(value))
        return {};
    // Minus infinity is a gain's lowest value, where the range starts there.
    if (std::isnan(value) || (std::isinf(value) && value != min)) {
        p->reset();
        return QStringLiteral("is not a finite number; it is not restored");
    }
    // A gain of minus infinity passes here, as it equals its minimum.
    if (value >= min && value <= max)
        return {};
    // NaN is gone by now, so a value that is not below the minimum must be above the maximum. An
    // AudioInput gain of 12 becomes about 6.02, and a symmetry of -0.5 becomes 0.
    const double clamped = value < min ? min : max;
    p->setValue(clamped);
    return QStringLiteral("%1 is outside %2 to %3; %4 is restored")
        .arg(shown(value, p), shown(min, p), shown(max, p), shown(clamped, p));
}

// An input's long name, as the Labels page takes it: no control characters or broken surrogates,
// at most 20 bytes of UTF-8 (cut at a character).
QString checkLongName(ProfilePropertyQString* p)
{
    constexpr int kMaxBytes = 20;
    QString text;
    if (!p->value(text))
        return {};
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Characters outside the basic plane take two QChars, a high surrogate and then a low one.
        // Either half alone is refused, including a high surrogate at the very end of the text.
        const bool paired = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (c.category() == QChar::Other_Control || (c.isSurrogate() && !paired)) {
            p->reset();
            return QStringLiteral("holds characters a name cannot have; it is not restored");
        }
        // Steps over the low half, which would otherwise be tested by itself and refused as
        // unpaired.
        if (paired)
            ++i;
    }
    // The limit counts encoded bytes, not characters: 20 ASCII letters fit, while 11 letters of
    // two bytes each make 22 and are cut to 10.
    if (text.toUtf8().size() <= kMaxBytes)
        return {};
    QString cut;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is added or dropped whole. Splitting it would leave the kind of broken
        // text that the loop above refuses.
        const int n = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString next = cut + text.mid(i, n);
        if (next.toUtf8().size() > kMaxBytes)
            break;
        cut = next;
        // The loop's own increment adds the remaining step, so a pair advances by two in all.
        i += n - 1;
    }
    p->setValue(cut);
    return QStringLiteral("is longer than %1 bytes; its first %2 characters are restored")
        .arg(QString::number(kMaxBytes), QString::number(cut.size()));
}

// An input's label: up to 4 letters, digits, spaces or ASCII punctuation marks.
QString checkLabel(ProfilePropertyQString* p)
{
    QString text;
    if (!p->value(text))
        return {};
    for (QChar c : text) {
        // Tested before the length, so one bad character anywhere resets the whole label, even
        // beyond the fourth place. What remains is ASCII, and cutting at four cannot split a
        // character.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            p->reset();
            return QStringLiteral("holds characters a label cannot have; it is not restored");
        }
    }
    if (text.size() <= 4)
        return {};
    p->setValue(text.left(4));
    return QStringLiteral("is longer than 4 characters; its first 4 are restored");
}

constexpr ProfilePropertyEnum::Pair productPair(int index)
{
    return {VynProducts::kProducts[index].code, VynProducts::kProducts[index].name};
}

} // namespace

// Rows 0 to 22 follow the product table, and the last one adds the old name of the renamed
// product. The size 24 is repeated in the header and in the ProfilePropertyProduct constructor,
// and all three must change together.
const ProfilePropertyEnum::Pair kProductIdPairs[24] = {
    productPair(0),  productPair(1),  productPair(2),  productPair(3),  productPair(4),  productPair(5),
    productPair(6),  productPair(7),  productPair(8),  productPair(9),  productPair(10), productPair(11),
    productPair(12), productPair(13), productPair(14), productPair(15), productPair(16), productPair(17),
    productPair(18), productPair(19), productPair(20), productPair(21), productPair(22),
    {VynProducts::kRenamedProduct, VynProducts::kRenamedProductOldName},
};

ProfilePropertyMajorVersion::ProfilePropertyMajorVersion() : ProfilePropertyU32(QStringLiteral("majorVersion")) {}

// The version describes the file format and is not asked of the switcher. With the minor version
// below, a tree read from the switcher carries 2 and 0.
bool ProfilePropertyMajorVersion::fromApi(const QString&) { return setValue(2u); }

ProfilePropertyMinorVersion::ProfilePropertyMinorVersion() : ProfilePropertyU32(QStringLiteral("minorVersion")) {}

bool ProfilePropertyMinorVersion::fromApi(const QString&) { return setValue(0u); }

ProfilePropertyProduct::ProfilePropertyProduct(IVynSwitcher* switcher)
    : ProfilePropertyEnum(QStringLiteral("product"), kProductIdPairs, 24), m_switcher(switcher)
{
    // Pairs with the Release in the destructor; both skip a null switcher, for which fromApi
    // fails.
    if (m_switcher)
        m_switcher->AddRef();
}

ProfilePropertyProduct::~ProfilePropertyProduct()
{
    if (m_switcher)
        m_switcher->Release();
}

// A false result makes the read walk record a failure for this property only; the other properties
// and the areas are still read.
bool ProfilePropertyProduct::fromApi(const QString&)
{
    if (!m_switcher)
        return false;
    IVynSwitcherPrivate* raw = nullptr;
    if (m_switcher->QueryInterface(IID_IVynSwitcherPrivate, reinterpret_cast<LPVOID*>(&raw)) != S_OK || !raw)
        return false;
    // QueryInterface hands out a reference along with the pointer. The wrapper takes that one
    // over, so the returns below need no Release of their own.
    auto priv = COMPtr<IVynSwitcherPrivate>::adopt(raw);
    uint32_t id = 0;
    if (priv->GetProductId(&id) < 0)
        return false;
    return setValue(static_cast<unsigned int>(id));
}

bool ProfilePropertyProduct::toXml(QXmlStreamWriter& writer)
{
    QString text;
    // A set value without a text form counts as written, since false would make the write walk
    // fail the root node.
    if (isSet() && !toSerial(text))
        return true;
    return ProfilePropertyEnum::toXml(writer);
}

ProfileTreeGUI::ProfileTreeGUI(IVynSwitcher* switcher) : ProfileTree(QStringLiteral("Profile")), m_switcher(switcher)
{
    uint32_t mode = 0;
    // If the mode cannot be read, the target keeps kUnknownVideoMode from its initializer.
    if (m_switcher && m_switcher->GetVideoMode(&mode) >= 0)
        m_targetVideoMode.store(mode);
}

bool ProfileTreeGUI::setUp()
{
    ProfileNode* root = rootNode();
    root->appendProperty(new ProfilePropertyMajorVersion);
    root->appendProperty(new ProfilePropertyMinorVersion);
    root->appendProperty(new ProfilePropertyProduct(m_switcher));
    appendAreas(root);
    // Runs last, so the base class finds the root with its properties and areas in place.
    return ProfileTree::setUp();
}

// This order is the one in which areas are read from the switcher, written to a file and, within
// each stage, restored. Reading a file matches areas by name, so their order there is free.
void ProfileTreeGUI::appendAreas(ProfileNode* root)
{
    root->appendChild(new ProfileNodeMixEffectBlocks(m_switcher));
    root->appendChild(new ProfileNodeDownstreamKeys(m_switcher));
    root->appendChild(new ProfileNodeColorGenerators(m_switcher));
    root->appendChild(new ProfileNodeAuxiliaries(m_switcher));
    root->appendChild(new ProfileSettings(m_switcher));
    root->appendChild(new ProfileVideoMode(m_switcher, this));
    root->appendChild(new ProfileNodeQuadrels(m_switcher));
    root->appendChild(new ProfileNodeAudioMixer(m_switcher));
    root->appendChild(new ProfileNodeVeltrixAudioMixer(m_switcher));
    // Kept in a variable because the media pool node further down takes this same node, which must
    // therefore be created first.
    auto* players = new ProfileNodeMediaPlayers(m_switcher);
    root->appendChild(players);
    root->appendChild(new ProfileNodeTessaras(m_switcher));
    root->appendChild(new ProfileNodeTessara(m_switcher));
    root->appendChild(new ProfileMediaPool(m_switcher, players));
    root->appendChild(new ProfileNodeCameraControl(m_switcher));
    root->appendChild(new ProfileNodeMacroPool(m_switcher));
    root->appendChild(new ProfileNodeMacroControl(m_switcher));
    root->appendChild(new ProfileNodeStreamingRecording(m_switcher));
    root->appendChild(new ProfileNodeDisplayClocks(m_switcher));
}

// Only the template's name decides; the parent is ignored. An item without a row still gets a
// limit of 1000 and the duplicate check on its index.
ProfileTree::ItemLimit ProfileTreeGUI::itemLimit(const ProfileNode*, const ProfileNode* templ) const
{
    for (const ItemRow& row : kItemRows)
        if (is(templ->name(), row.element))
            return row.limit;
    return kOtherItems;
}

QString ProfileTreeGUI::checkReadValue(const ProfileNode* node, ProfileProperty* property) const
{
    if (auto* number = dynamic_cast<ProfilePropertyFloat*>(property)) {
        const QString element = rangeElement(node->name());
        for (const RangeRow& row : kRangeRows)
            if (is(element, row.element) && is(property->key(), row.key))
                return checkNumber(number, row.min, row.max);
        // A float without a row is accepted as read.
        return {};
    }
    // The text checks apply to Input elements alone; a longName or shortName elsewhere passes
    // unchanged.
    if (is(node->name(), "Input")) {
        auto* text = dynamic_cast<ProfilePropertyQString*>(property);
        if (text && is(property->key(), "longName"))
            return checkLongName(text);
        if (text && is(property->key(), "shortName"))
            return checkLabel(text);
    }
    return {};
}
