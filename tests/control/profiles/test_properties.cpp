// Text forms of the typed profile properties: one table of reads and one of writes, run under
// the C locale and again under a comma-decimal locale.
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "SwitcherHash.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The values have gaps and one is a four-character code, so a text has to be found by searching
// for its value, not by using the value as a position.
const ProfilePropertyEnum::Pair kModes[] = {{0x61626364, "Auto"}, {7, "Manual"}, {9, "Off"}};
// One bit per name. The order here is the order of writing: "B,A" reads as 3 and comes back as "A,
// B". The blank inside "Long Name" must survive although blanks around commas are dropped.
const ProfilePropertyBitField::Pair kBits[] = {{1, "A"}, {2, "B"}, {4, "Long Name"}};

using Make = std::function<ProfileProperty*()>;

// These factories return a new object on each call, and the caller owns it. Most use the key "v";
// the index and id properties bring their own keys, which is why runTables looks for three
// attribute names.
Make u32() { return [] { return new ProfilePropertyU32(QStringLiteral("v")); }; }
Make s64() { return [] { return new ProfilePropertyS64(QStringLiteral("v")); }; }
Make u64() { return [] { return new ProfilePropertyU64(QStringLiteral("v")); }; }
// `p` is the number of decimals written and `m` the factor between the stored value and its text.
// With m = 100 a stored 0.123 is written as "12.3", and "50" is read as 0.5.
Make flt(unsigned p, unsigned m) { return [=] { return new ProfilePropertyFloat(QStringLiteral("v"), p, m); }; }
Make str() { return [] { return new ProfilePropertyQString(QStringLiteral("v")); }; }
Make hash() { return [] { return new ProfilePropertyHash(QStringLiteral("v")); }; }
Make enm() { return [] { return new ProfilePropertyEnum(QStringLiteral("v"), kModes, 3); }; }
Make boo() { return [] { return new ProfilePropertyBool(QStringLiteral("v")); }; }
Make bits() { return [] { return new ProfilePropertyBitField("v", kBits, 3); }; }
// Without a node there is nothing to rename, so the tables test only the number. Renaming has a
// test of its own further down.
Make index() { return [] { return new ProfilePropertyIndex(nullptr, QStringLiteral("Item")); }; }
Make id() { return [] { return new ProfilePropertyId(); }; }
// `skip` changes the code that fromXml returns for an unreadable text. The tables call fromSerial,
// where both settings simply fail.
Make input(bool skip) { return [=] { return new ProfilePropertyInput(QStringLiteral("v"), skip); }; }
Make audio() { return [] { return new ProfilePropertyAudioInput(QStringLiteral("v")); }; }

// Reading `text`: whether it converts and the text the property then writes. A failed read is
// also tried on a property that holds `seed`, which must be kept with its set flag.
struct ReadCase {
    const char* label;
    // Called twice per row, once for the property that starts unset and once for the one that is
    // given `seed` first.
    Make make;
    QString seed;
    QString text;
    bool ok;
    QString written;
};

// Sixteen bytes as 32 digits. The short and long rows take one digit away or add one, and the
// lower-case row must come back in upper case.
const QString kHashUpper = QStringLiteral("00112233445566778899AABBCCDDEEFF");

std::vector<ReadCase> readCases()
{
    // Integers are tried at their limits and one step beyond. Floats round half away from zero
    // when written (0.125 with two decimals gives "0.13", -3.25 with one gives "-3.3") and then
    // lose trailing zeros, so "99.95" with one decimal becomes "100". Minus infinity is a valid
    // value, while plus infinity, "nan" and overflow are refused. Bit names are lenient: an
    // unknown name is ignored and the read still succeeds, so " A" with its leading blank gives an
    // empty set, not a failure.
    return {
        {"u32 decimal", u32(), "5", "12", true, "12"},
        {"u32 max", u32(), "5", "4294967295", true, "4294967295"},
        {"u32 too large", u32(), "5", "4294967296", false, ""},
        {"u32 fraction", u32(), "5", "1.5", false, ""},
        {"u32 letters", u32(), "5", "abc", false, ""},
        {"u32 empty", u32(), "5", "", false, ""},
        {"u32 negative", u32(), "5", "-1", false, ""},
        {"u32 hex prefix", u32(), "5", "0x10", false, ""},
        {"s64 negative", s64(), "5", "-9223372036854775808", true, "-9223372036854775808"},
        {"s64 max", s64(), "5", "9223372036854775807", true, "9223372036854775807"},
        {"s64 overflow", s64(), "5", "9223372036854775808", false, ""},
        {"s64 empty", s64(), "5", "", false, ""},
        {"u64 max", u64(), "5", "18446744073709551615", true, "18446744073709551615"},
        {"u64 negative", u64(), "5", "-1", false, ""},
        {"float p2 m1 whole", flt(2, 1), "1", "2", true, "2"},
        {"float p2 m1 fraction", flt(2, 1), "1", "12.25", true, "12.25"},
        {"float p2 m1 rounds on writing", flt(2, 1), "1", "0.125", true, "0.13"},
        {"float p2 m100 percent", flt(2, 100), "1", "50", true, "50"},
        {"float p2 m100 fraction", flt(2, 100), "1", "12.3", true, "12.3"},
        {"float p1 m1", flt(1, 1), "1", "-3.25", true, "-3.3"},
        {"float p1 m100", flt(1, 100), "1", "99.95", true, "100"},
        {"float p4 m1", flt(4, 1), "1", "0.00005", true, "0.0001"},
        {"float p4 m100", flt(4, 100), "1", "0.01234", true, "0.0123"},
        {"float comma is no decimal point", flt(2, 1), "1", "1,5", false, ""},
        {"float letters", flt(2, 1), "1", "abc", false, ""},
        {"float empty", flt(2, 1), "1", "", false, ""},
        {"float infinity", flt(2, 1), "1", "inf", false, ""},
        {"float minus infinity, the lowest gain", flt(2, 1), "1", "-inf", true, "-inf"},
        {"float minus infinity with a multiplier", flt(2, 100), "1", "-inf", true, "-inf"},
        {"float not a number", flt(2, 1), "1", "nan", false, ""},
        {"float overflow", flt(2, 1), "1", "1e400", false, ""},
        {"string any", str(), "x", "a \"b\" <c>", true, "a \"b\" <c>"},
        {"string empty", str(), "x", "", true, ""},
        {"hash upper", hash(), kHashUpper, kHashUpper, true, kHashUpper},
        {"hash lower", hash(), kHashUpper, kHashUpper.toLower(), true, kHashUpper},
        {"hash short", hash(), kHashUpper, kHashUpper.left(31), false, ""},
        {"hash long", hash(), kHashUpper, kHashUpper + "0", false, ""},
        {"hash not hex", hash(), kHashUpper, "ZZ112233445566778899AABBCCDDEEFF", false, ""},
        {"enum exact", enm(), "Off", "Manual", true, "Manual"},
        {"enum four-character value", enm(), "Off", "Auto", true, "Auto"},
        {"enum case matters", enm(), "Off", "manual", false, ""},
        {"enum unknown", enm(), "Off", "Other", false, ""},
        {"enum blanks matter", enm(), "Off", " Manual", false, ""},
        {"bool True", boo(), "False", "True", true, "True"},
        {"bool False", boo(), "True", "False", true, "False"},
        {"bool lower case", boo(), "False", "true", false, ""},
        {"bool number", boo(), "False", "1", false, ""},
        {"bits two", bits(), "A", "B,A", true, "A, B"},
        {"bits blanks around comma", bits(), "A", "A , B", true, "A, B"},
        {"bits tabs around comma", bits(), "A", "A\t,\tLong Name", true, "A, Long Name"},
        {"bits unknown ignored", bits(), "A", "A, C", true, "A"},
        {"bits empty parts dropped", bits(), "A", ",,B,", true, "B"},
        {"bits leading blank", bits(), "B", " A", true, ""},
        {"bits case matters", bits(), "B", "a", true, ""},
        {"bits empty", bits(), "A", "", true, ""},
        {"index", index(), "0", "3", true, "3"},
        {"index letters", index(), "0", "x", false, ""},
        {"id", id(), "1", "-42", true, "-42"},
        {"input", input(true), "1", "1000", true, "1000"},
        {"input letters", input(false), "1", "cam", false, ""},
        {"audio input", audio(), "1", "1301", true, "1301"},
        {"audio input letters", audio(), "1", "mic", false, ""},
    };
}

// Writing a stored value: whether a text exists and which.
struct WriteCase {
    // `text` is compared only when `ok` is true; the rows that must fail leave it empty.
    const char* label;
    std::function<ProfileProperty*()> make;
    bool ok;
    QString text;
};

// Wraps a factory so that each call gives a new property already holding `value`. `P` decides
// which setValue is called: the enum, bool, bit field and index rows go through
// ProfilePropertyU32, and the rows with a value of the wrong type through the QVariant form of
// ProfileProperty. The lambda copies what it needs, since it runs long after this function has
// returned.
template <typename P, typename V>
std::function<ProfileProperty*()> holding(Make make, V value)
{
    return [=] {
        auto* p = static_cast<P*>(make());
        p->setValue(value);
        return p;
    };
}

std::vector<WriteCase> writeCases()
{
    using F = ProfilePropertyFloat;
    using U = ProfilePropertyU32;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    (void)nan;
    // Trailing zeros go only after a decimal point: 0.5 is written as "0.5" and not "0.50", but 10
    // keeps its zero, also with no decimals at all. No text exists for an enum value outside the
    // table, a bool of 2 or a hash of 15 bytes. A bit field always has one: unknown bits are left
    // out, so all 32 bits give the three known names, and 0 gives an empty text that still counts
    // as success.
    return {
        {"u32", holding<U>(u32(), 4000000000u), true, "4000000000"},
        {"u32 from a text variant", holding<ProfileProperty>(u32(), QVariant(QStringLiteral("nope"))), false, ""},
        {"s64 negative", holding<ProfilePropertyS64>(s64(), -5ll), true, "-5"},
        {"u64", holding<ProfilePropertyU64>(u64(), 18446744073709551615ull), true, "18446744073709551615"},
        {"float p2 m1 half", holding<F>(flt(2, 1), 0.5), true, "0.5"},
        {"float p2 m1 one", holding<F>(flt(2, 1), 1.0), true, "1"},
        {"float p2 m1 two", holding<F>(flt(2, 1), 2.0), true, "2"},
        {"float p2 m1 zero", holding<F>(flt(2, 1), 0.0), true, "0"},
        {"float p2 m1 ten keeps its zero", holding<F>(flt(2, 1), 10.0), true, "10"},
        {"float p2 m1 negative", holding<F>(flt(2, 1), -0.25), true, "-0.25"},
        {"float p2 m1 quarter", holding<F>(flt(2, 1), 12.25), true, "12.25"},
        {"float p2 m100 half", holding<F>(flt(2, 100), 0.5), true, "50"},
        {"float p2 m100 fraction", holding<F>(flt(2, 100), 0.123), true, "12.3"},
        {"float p1 m1", holding<F>(flt(1, 1), 100.0), true, "100"},
        {"float p1 m100", holding<F>(flt(1, 100), 0.755), true, "75.5"},
        {"float p4 m1", holding<F>(flt(4, 1), 0.12345), true, "0.1235"},
        {"float p4 m100", holding<F>(flt(4, 100), 1.0), true, "100"},
        {"float p0 keeps zeros", holding<F>(flt(0, 1), 100.0), true, "100"},
        {"float p0 m100", holding<F>(flt(0, 100), 0.5), true, "50"},
        {"float from a text variant", holding<ProfileProperty>(flt(2, 1), QVariant(QStringLiteral("x"))), false, ""},
        {"string", holding<ProfilePropertyQString>(str(), QStringLiteral("name")), true, "name"},
        {"enum", holding<U>(enm(), 0x61626364u), true, "Auto"},
        {"enum not in table", holding<U>(enm(), 8u), false, ""},
        {"bool 1", holding<U>(boo(), 1u), true, "True"},
        {"bool 0", holding<U>(boo(), 0u), true, "False"},
        {"bool 2", holding<U>(boo(), 2u), false, ""},
        {"bits 3", holding<U>(bits(), 3u), true, "A, B"},
        {"bits 0", holding<U>(bits(), 0u), true, ""},
        {"bits all", holding<U>(bits(), 0xFFFFFFFFu), true, "A, B, Long Name"},
        {"index", holding<U>(index(), 7u), true, "7"},
        {"id", holding<ProfilePropertyS64>(id(), -1ll), true, "-1"},
        {"hash of the wrong length", holding<ProfileProperty>(hash(), QVariant(QByteArray(15, 'a'))), false, ""},
    };
}

// The text means something only when `*ok` is true; callers check that first.
QString serial(ProfileProperty& p, bool* ok)
{
    QString text;
    *ok = p.toSerial(text);
    return text;
}

// The attribute as written by toXml, or the writer's output when none was written.
QString writeAttribute(ProfileProperty& p, bool* ok)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // toXml adds an attribute to the element that is open, so the start tag has to come before it.
    // Closing the element afterwards makes the output complete enough to be parsed again.
    writer.writeStartElement(QStringLiteral("e"));
    *ok = p.toXml(writer);
    writer.writeEndElement();
    return QString::fromUtf8(buffer.data());
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed assertion ends only this
// function, so the caller still gets to put its locale back.
void runTables()
{
    for (const ReadCase& c : readCases()) {
        // Names the row in each failure below, since all rows share the same lines of code.
        SCOPED_TRACE(c.label);
        std::unique_ptr<ProfileProperty> fresh(c.make());
        EXPECT_EQ(fresh->fromSerial(c.text), c.ok);
        // A failed first read must leave the property unset, and an unset property has no text.
        // That is why the write two lines further down is expected to succeed exactly when the
        // read did.
        EXPECT_EQ(fresh->isSet(), c.ok);
        bool ok = false;
        const QString written = serial(*fresh, &ok);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(written.toStdString(), c.written.toStdString());
        }

        // Second pass on a property that already holds a value. For "u32 letters" it holds 5, the
        // read of "abc" fails, and it must still be set and still write "5".
        std::unique_ptr<ProfileProperty> seeded(c.make());
        ASSERT_TRUE(seeded->fromSerial(c.seed));
        const QString before = serial(*seeded, &ok);
        EXPECT_EQ(seeded->fromSerial(c.text), c.ok);
        EXPECT_TRUE(seeded->isSet());
        if (!c.ok) {
            EXPECT_EQ(serial(*seeded, &ok).toStdString(), before.toStdString()) << "a failed read keeps the old value";
        }
    }
    for (const WriteCase& c : writeCases()) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<ProfileProperty> p(c.make());
        bool ok = false;
        const QString text = serial(*p, &ok);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(text.toStdString(), c.text.toStdString());
        }
        // toXml has to agree with toSerial: where no text exists it must report failure and write
        // no attribute. The blank before each key keeps the search from matching the end of a
        // longer name.
        const QString xml = writeAttribute(*p, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(xml.contains(QStringLiteral(" v=")) || xml.contains(QStringLiteral(" index=")) ||
                      xml.contains(QStringLiteral(" id=")),
                  c.ok)
            << xml.toStdString();
    }
}

// Switches the whole process to a locale with a decimal comma and leaves it active when it returns
// true; the caller has to set "C" again. When none is found, "C" is active on return.
bool useCommaLocale()
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass tries the locales installed on the system. Only when none fits is the C
        // library pointed at the directory of the build, because LOCPATH replaces the usual search
        // path.
        if (pass == 1)
            setenv("LOCPATH", IXOR_TEST_LOCALE_DIR, 1);
        // Finding a locale by its name is not enough; the decimal point it really uses is checked
        // as well.
        for (const char* name : names)
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
                return true;
    }
    // The last attempt may have activated a locale that has no decimal comma, so the failing path
    // resets it.
    std::setlocale(LC_ALL, "C");
    return false;
}

TEST(ProfilePropertyText, TablesUnderTheCLocale)
{
    runTables();
}

TEST(ProfilePropertyText, TablesUnderACommaDecimalLocale)
{
    // Two settings are involved: setlocale governs the C library's number functions, and QLocale's
    // default governs Qt's locale-aware ones. Conversion code could pick up a comma from either,
    // so both are changed.
    const bool process = useCommaLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    runTables();
    // Both are put back before the outcome is judged, so that later tests do not run under German
    // settings even when this one fails.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    // The tables have run by now in either case. The test still fails without a C locale, because
    // then only half of what it promises was tried.
    if (!process)
        FAIL() << "no comma-decimal C locale could be made (the build makes one with localedef from the "
                 "locales package, which scripts/install-deps installs); only Qt's default locale was German";
}

TEST(ProfilePropertyText, TypedValues)
{
    // The typed value is the text divided by the multiplier: "50" at 100 gives 0.5, while the
    // property below with multiplier 1 gives 2 for "2".
    ProfilePropertyFloat percent(QStringLiteral("gain"), 2, 100);
    ASSERT_TRUE(percent.fromSerial(QStringLiteral("50")));
    double d = 0;
    ASSERT_TRUE(percent.value(d));
    EXPECT_DOUBLE_EQ(d, 0.5);

    ProfilePropertyFloat plain(QStringLiteral("x"), 2, 1);
    ASSERT_TRUE(plain.fromSerial(QStringLiteral("2")));
    ASSERT_TRUE(plain.value(d));
    EXPECT_DOUBLE_EQ(d, 2.0);

    ProfilePropertyBool flag(QStringLiteral("on"));
    bool b = false;
    // An unset property yields no value at all, not a default of false.
    EXPECT_FALSE(flag.value(b));
    // As a typed value any number but zero is true, although the write table shows that a bool
    // holding 2 has no text.
    flag.setValue(5u);
    ASSERT_TRUE(flag.value(b));
    EXPECT_TRUE(b);

    ProfilePropertyBitField field("mask", kBits, 3);
    // The order of the names does not matter: "Long Name" is 4 and "A" is 1, together 5.
    ASSERT_TRUE(field.fromSerial(QStringLiteral("Long Name , A")));
    unsigned int u = 0;
    ASSERT_TRUE(field.value(u));
    EXPECT_EQ(u, 5u);

    ProfilePropertyHash hashProperty(QStringLiteral("hash"));
    ASSERT_TRUE(hashProperty.fromSerial(kHashUpper.toLower()));
    SwitcherHash h;
    ASSERT_TRUE(hashProperty.value(h));
    // The last pair of digits lands in the last of the 16 bytes, which checks the byte order as
    // well as the length.
    EXPECT_EQ(h.hash().data[15], 0xFF);

    // Passing a value to the constructor sets the property, just as setValue does.
    ProfilePropertyU32 initial(QStringLiteral("n"), 9u);
    EXPECT_TRUE(initial.isSet());
    ProfilePropertyQString text(QStringLiteral("t"), QStringLiteral("abc"));
    EXPECT_TRUE(text.isSet());

    // An enum may get its table later. Until then it can neither read nor write a text, but a
    // number stored meanwhile is kept: 9 becomes "Off" once setPairs has been called.
    ProfilePropertyEnum later(QStringLiteral("m"), nullptr, 0);
    EXPECT_FALSE(later.fromSerial(QStringLiteral("Off")));
    later.setValue(9u);
    QString out;
    EXPECT_FALSE(later.toSerial(out));
    later.setPairs(kModes, 3);
    ASSERT_TRUE(later.toSerial(out));
    EXPECT_EQ(out, QStringLiteral("Off"));
}

// fromXml of the identifying properties: the skip code, and the item name an index gives.
TEST(ProfilePropertyText, SkipCodesAndItemNames)
{
    // `result` separates three outcomes of fromXml: read, failed, and failed so that the whole
    // element is to be skipped. `itemName` stays "old" wherever no renaming may happen.
    struct Case {
        const char* label;
        std::function<ProfileProperty*(ProfileNode*)> make;
        QString text;
        int32_t result;
        QString itemName;
    };
    // The name counts from one, so index 3 gives "Color Generator 4". The largest index must give
    // 4294967296, so the addition needs more than 32 bits. A prefix containing "%1" is plain text
    // and must not be taken as a placeholder. An empty or null prefix, a missing node or an
    // unreadable index leaves the name alone.
    const std::vector<Case> cases = {
        {"index renames", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QStringLiteral("Color Generator")); },
         "3", kProfileOk, "Color Generator 4"},
        {"index 0", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QStringLiteral("Color Generator")); },
         "0", kProfileOk, "Color Generator 1"},
        {"index max does not wrap", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QStringLiteral("M")); },
         "4294967295", kProfileOk, "M 4294967296"},
        {"index prefix with a marker", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QStringLiteral("%2 %1")); },
         "1", kProfileOk, "%2 %1 2"},
        {"index unreadable", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QStringLiteral("M")); },
         "x", kProfileSkipElement, "old"},
        {"index empty prefix", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QString("")); },
         "2", kProfileOk, "old"},
        {"index null prefix", [](ProfileNode* n) { return new ProfilePropertyIndex(n, QString()); },
         "2", kProfileOk, "old"},
        {"index without node", [](ProfileNode*) { return new ProfilePropertyIndex(nullptr, QStringLiteral("M")); },
         "2", kProfileOk, "old"},
        {"id", [](ProfileNode*) { return new ProfilePropertyId(); }, "12", kProfileOk, "old"},
        {"id unreadable", [](ProfileNode*) { return new ProfilePropertyId(); }, "", kProfileSkipElement, "old"},
        {"input skipping", [](ProfileNode*) { return new ProfilePropertyInput(QStringLiteral("v"), true); }, "x",
         kProfileSkipElement, "old"},
        {"input not skipping", [](ProfileNode*) { return new ProfilePropertyInput(QStringLiteral("v"), false); }, "x",
         kProfileFailed, "old"},
        {"input read", [](ProfileNode*) { return new ProfilePropertyInput(QStringLiteral("v"), true); }, "7",
         kProfileOk, "old"},
        {"u32 fails without skipping", [](ProfileNode*) { return new ProfilePropertyU32(QStringLiteral("v")); }, "x",
         kProfileFailed, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each row, so a rename cannot carry over, and declared before the property,
        // which uses its address and therefore has to go first.
        ProfileNode node(QStringLiteral("Item"), QString(), QStringLiteral("old"));
        std::unique_ptr<ProfileProperty> p(c.make(&node));
        // The attribute takes the property's own key. Both texts are inserted by one arg call, so
        // nothing inside the first is replaced by the second.
        QXmlStreamReader reader(QStringLiteral("<e %1=\"%2\"/>").arg(p->key(), c.text));
        ASSERT_TRUE(reader.readNextStartElement());
        EXPECT_EQ(p->fromXml(reader.attributes().at(0)), c.result);
        EXPECT_EQ(node.itemName().toStdString(), c.itemName.toStdString());
    }
}

TEST(ProfilePropertyText, IndexFromApiRenamesOnlyWhenSet)
{
    ProfileNode node(QStringLiteral("ColorGenerator"), QString(), QString());
    ProfilePropertyIndex index(&node, QStringLiteral("Color Generator"));
    // fromApi does not fetch an index; it fails until someone has set one. Afterwards it renames
    // the node as fromXml does, so 1 gives "Color Generator 2".
    EXPECT_FALSE(index.fromApi(QString()));
    index.setValue(1u);
    EXPECT_TRUE(index.fromApi(QString()));
    EXPECT_EQ(node.itemName(), QStringLiteral("Color Generator 2"));

    // The id follows the same rule but has no node to rename.
    ProfilePropertyId id;
    EXPECT_FALSE(id.fromApi(QString()));
    id.setValue(3ll);
    EXPECT_TRUE(id.fromApi(QString()));
}

TEST(ProfilePropertyText, EqualsResetAndUnwritableCharacters)
{
    ProfilePropertyU32 a(QStringLiteral("a")), b(QStringLiteral("b"));
    // Keys play no part in the comparison: "a" and "b" are equal while both are unset, differ when
    // only one is set, and are equal again with the same value.
    EXPECT_TRUE(a.equals(&b));
    a.setValue(1u);
    EXPECT_FALSE(a.equals(&b));
    b.setValue(1u);
    EXPECT_TRUE(a.equals(&b));

    ProfilePropertyFloat f1(QStringLiteral("f"), 2, 1), f2(QStringLiteral("f"), 2, 1);
    // With two decimals both values become "0.50", written as "0.5", so they count as equal
    // although the numbers differ.
    f1.setValue(0.501);
    f2.setValue(0.499);
    EXPECT_TRUE(f1.equals(&f2)) << "floats are compared by their text";

    a.reset();
    bool ok = false;
    // An unset property writes no attribute, and that is a success. Only a value that is set but
    // has no text makes toXml fail.
    EXPECT_FALSE(writeAttribute(a, &ok).contains(QStringLiteral("a=")));
    EXPECT_TRUE(ok);

    // Characters XML 1.0 cannot hold are dropped; the rest stays, and the file reads again.
    QString raw = QStringLiteral("a\tb\nc");
    raw += QChar(0x01);
    raw += QChar(0xFFFE);
    // Half of a surrogate pair, followed by an ordinary letter. The low half added last has no
    // partner either, since the emoji before it is already a complete pair. Both must go while the
    // emoji stays, so the filter has to look at neighbours and not at single units.
    raw += QChar(0xD800);
    raw += QStringLiteral("d");
    raw += QString::fromUcs4(U"\U0001F600");
    raw += QChar(0xDC00);
    ProfilePropertyQString s(QStringLiteral("s"), raw);
    const QString xml = writeAttribute(s, &ok);
    QXmlStreamReader reader(xml);
    ASSERT_TRUE(reader.readNextStartElement()) << xml.toStdString();
    EXPECT_FALSE(reader.hasError());
    // The tab and the line break have to survive as well. A parser turns raw ones inside an
    // attribute into blanks, so this holds only if they were written as character references.
    EXPECT_EQ(reader.attributes().value(QStringLiteral("s")).toString(),
              QStringLiteral("a\tb\ncd") + QString::fromUcs4(U"\U0001F600"));
}

} // namespace
