/*
 * Feeds texts to the byte-limit, file name and address validators and to the address field, and
 * compares the state, text, cursor, colour and numeric value that come back. Most tests run a
 * table of cases through one loop, and failures print the input so that the row can be found.
 * validate() takes the text and cursor by reference and may rewrite both, so the loops hand it
 * copies. The address tests build on each other: first the validator alone, then the parser
 * against it, then the field with real key events, where refused text stays visible in red and
 * yields no address.
 */
#include "ColourPalette.h"
#include "IPAddressEdit.h"
#include "Validators.h"
#include "WidgetTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The limit counts UTF-8 bytes while the cursor counts UTF-16 units, so the two move by different
// amounts. In the second row the text has 8 bytes against a limit of 6: the é before the cursor
// goes, which frees 2 bytes and moves the cursor from 4 to 3.
TEST(ByteLimitTest, CutsBeforeTheCursorWithoutSplittingCharacters)
{
    struct Case {
        int limit;
        QString text;
        int cursor;
        QString want;
        int wantCursor;
    };
    const QString e = QString::fromUtf8("\xC3\xA9");      // é, two bytes
    const QString ka = QString::fromUtf8("\xE3\x81\x8B"); // か, three bytes
    // One character, two QString units: in "a" + smile + "b" the cursor 3 stands right behind it.
    // The excess there is only 2 bytes, but half a pair would be no character, so all 4 bytes go
    // and "ab" ends below the limit.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, a surrogate pair
    const Case cases[] = {
        {5, "abcd" + e, 5, "abcd", 4},                 // the character does not fit and is not split
        {6, "ab" + e + e + "XY", 4, "ab" + e + "XY", 3}, // only the first pasted character goes in
        {4, "ab" + e, 3, "ab" + e, 3},                 // exactly at the limit
        {3, "ab" + ka, 3, "ab", 2},                    // three-byte character cut whole
        {4, "a" + smile + "b", 3, "ab", 1},            // surrogate pair cut whole
        {2, "abcdef", 1, "bcdef", 0},                  // head shorter than the excess: emptied, tail kept
        {0, QString(500, 'x'), 500, QString(500, 'x'), 500}, // no limit
        {3, "abcdef", 99, "abc", 3},                   // cursor past the end is taken as the end
    };
    for (const Case& c : cases) {
        MaxByteUnicodeValidator v;
        v.setMaxByteSize(c.limit);
        QString text = c.text;
        int pos = c.cursor;
        // Over-long text is repaired, not refused: the state is Acceptable in each row, even for
        // "bcdef", which still has 5 bytes against a limit of 2 because text behind the cursor is
        // never cut.
        EXPECT_EQ(v.validate(text, pos), QValidator::Acceptable);
        EXPECT_EQ(text, c.want) << c.limit << " " << c.text.toStdString();
        EXPECT_EQ(pos, c.wantCursor) << c.limit << " " << c.text.toStdString();
    }
}

// The -1 must leave the earlier 4 in place. Zero is a real setting, meaning no limit, so it has to
// be stored and must not be treated like a negative number.
TEST(ByteLimitTest, NegativeLimitsAreIgnored)
{
    MaxByteUnicodeValidator v;
    v.setMaxByteSize(4);
    v.setMaxByteSize(-1);
    EXPECT_EQ(v.maxByteSize(), 4);
    v.setMaxByteSize(0);
    EXPECT_EQ(v.maxByteSize(), 0);
}

TEST(FilenameTest, OnlyPrintableAsciiWithoutReservedCharacters)
{
    // Intermediate is for texts that could still become a name: nothing typed yet, or blanks only.
    // A forbidden character makes the text Invalid, since typing more cannot mend it. The upper
    // end of the accepted range includes 0x7f, while a tab and é fall outside it.
    struct Case {
        QString text;
        QValidator::State want;
    };
    const Case cases[] = {
        {"take 1", QValidator::Acceptable},
        {"Show_2024-05.mov", QValidator::Acceptable},
        {QString("take") + QChar(0x7f), QValidator::Acceptable},
        {"take:1", QValidator::Invalid},
        {QString::fromUtf8("caf\xC3\xA9"), QValidator::Invalid},
        {"a\tb", QValidator::Invalid},
        {"", QValidator::Intermediate},
        {"   ", QValidator::Intermediate},
    };
    for (const Case& c : cases) {
        DiskFilenameValidator v(nullptr);
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), c.want) << c.text.toStdString();
    }
    // Each of the nine reserved characters is tried by itself behind a good start, so one missing
    // from the validator's set is named by the failure message.
    for (QChar bad : QString("\"*/:<>?|\\")) {
        DiskFilenameValidator v(nullptr);
        QString text = QString("ab") + bad;
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), QValidator::Invalid) << QString(bad).toStdString();
    }
}

TEST(AddressValidatorTest, CompletePartialAndInvalidAddresses)
{
    // The two state columns differ in one row only, the empty text. Permission to be empty must
    // not loosen anything else, so "192.168." stays Intermediate for both validators.
    struct Case {
        const char* text;
        QValidator::State strict;
        QValidator::State allowEmpty;
    };
    const Case cases[] = {
        {"192.168.1.10", QValidator::Acceptable, QValidator::Acceptable},
        {"010.001.000.255", QValidator::Acceptable, QValidator::Acceptable},
        {"0.0.0.0", QValidator::Acceptable, QValidator::Acceptable},
        {"", QValidator::Intermediate, QValidator::Acceptable},
        {"192.168.", QValidator::Intermediate, QValidator::Intermediate},
        {"192.168.1", QValidator::Intermediate, QValidator::Intermediate},
        {"192..1", QValidator::Intermediate, QValidator::Intermediate},
        {"...", QValidator::Intermediate, QValidator::Intermediate},
        {"1.2.3.4.5", QValidator::Invalid, QValidator::Invalid},
        {"256.1.1.1", QValidator::Invalid, QValidator::Invalid},
        {"1.2.3.2555", QValidator::Invalid, QValidator::Invalid},
        {"a.b.c.d", QValidator::Invalid, QValidator::Invalid},
        {"1.2.3.4 ", QValidator::Invalid, QValidator::Invalid},
    };
    IPAddressValidator strict(nullptr, false);
    IPAddressValidator empty(nullptr, true);
    for (const Case& c : cases) {
        QString text = c.text;
        int pos = text.size();
        EXPECT_EQ(strict.validate(text, pos), c.strict) << c.text;
        // The first call may have changed its arguments, so both are set again before the second
        // validator sees them.
        text = c.text;
        pos = text.size();
        EXPECT_EQ(empty.validate(text, pos), c.allowEmpty) << c.text;
        EXPECT_EQ(text, QString(c.text));
    }
    // A partial form keeps the cursor where it was.
    QString text = "192..1";
    // Position 4 lies between the two dots, a place where a validator that moved the cursor on to
    // the next octet would be noticed.
    int pos = 4;
    strict.validate(text, pos);
    EXPECT_EQ(pos, 4);
}

TEST(AddressEditTest, RedWhileIncompleteAndNumericValue)
{
    IPAddressEdit edit(nullptr, false);
    edit.setText("192.168.1");
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), ColourPalette::kRed);
    // The red is set for the active state only as far as the field is enabled: the disabled group
    // keeps its grey even while the address is incomplete.
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text), ColourPalette::kRaincloudGrey);
    EXPECT_EQ(edit.getIPv4Address(), 0u);
    EXPECT_EQ(edit.normalisedAddress(), QString());
    edit.setText("192.168.10.240");
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), ColourPalette::kBonesGrey);
    EXPECT_EQ(edit.palette().color(QPalette::Inactive, QPalette::Text), ColourPalette::kBonesGrey);
    // The first octet is the highest byte: 192, 168, 10, 240 are C0, A8, 0A, F0.
    EXPECT_EQ(edit.getIPv4Address(), 0xC0A80AF0u);
    // Leading zeros do not make an octet octal: 010 is ten (0x0A), not eight. normalisedAddress()
    // drops the zeros.
    edit.setText("010.001.000.009");
    EXPECT_EQ(edit.getIPv4Address(), 0x0A010009u);
    EXPECT_EQ(edit.normalisedAddress(), "10.1.0.9");
}

TEST(AddressEditTest, TypingRefusesWhatCanNeverBeAnAddress)
{
    IPAddressEdit edit(nullptr, false);
    QTest::keyClicks(&edit, "10.x0.300.1.");
    EXPECT_EQ(edit.text(), "10.0.300.1."); // the letter refused, the octet past 255 kept to be seen
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), ColourPalette::kRed);

    IPAddressEdit optional(nullptr, true);
    // An empty optional field is acceptable and still reads as address 0, so a caller cannot take
    // 0 alone as the sign of a refused text.
    EXPECT_TRUE(optional.hasAcceptableInput());
    EXPECT_EQ(optional.getIPv4Address(), 0u);
    IPAddressEdit required(nullptr, false);
    EXPECT_FALSE(required.hasAcceptableInput());
}

// The one reading of a switcher address (the dialog's and --address's), and the port-allowing
// validator: Acceptable exactly where the parser accepts, typable while it still can be.
TEST(SwitcherAddressTest, ParserAndPortValidatorAgree)
{
    // With ports allowed, a port may have up to five digits while typing: 65536 and 99999 are
    // Intermediate, though the parser refuses them, and a sixth digit makes the text Invalid. A
    // colon is allowed only behind four complete octets, so "1.2.3:80" is Invalid at once.
    struct Case {
        const char* text;
        bool parses;
        quint32 address;
        int port;
        QValidator::State withPort;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7F000001u, 0, QValidator::Acceptable},
        {"127.0.0.1:19910", true, 0x7F000001u, 19910, QValidator::Acceptable},
        {"010.001.000.255:1", true, 0x0A0100FFu, 1, QValidator::Acceptable},
        {"1.2.3.4:65535", true, 0x01020304u, 65535, QValidator::Acceptable},
        {"1.2.3.4:", false, 0, 0, QValidator::Intermediate},
        {"1.2.3.4:0", false, 0, 0, QValidator::Intermediate},
        {"1.2.3.4:65536", false, 0, 0, QValidator::Intermediate},
        {"1.2.3.4:99999", false, 0, 0, QValidator::Intermediate},
        {"1.2.3.4:123456", false, 0, 0, QValidator::Invalid},
        {"1.2.3:80", false, 0, 0, QValidator::Invalid},
        {":80", false, 0, 0, QValidator::Invalid},
        {"1.2.3.4:8a", false, 0, 0, QValidator::Invalid},
        {"1.2.3.4::80", false, 0, 0, QValidator::Invalid},
        {"1.2.3.4:-1", false, 0, 0, QValidator::Invalid},
        {"256.1.1.1:80", false, 0, 0, QValidator::Invalid},
        {"1.2.3.4 :80", false, 0, 0, QValidator::Invalid},
        {"1.2.3.4:80\n", false, 0, 0, QValidator::Invalid},
        {"localhost:80", false, 0, 0, QValidator::Invalid},
        {"[::1]:80", false, 0, 0, QValidator::Invalid},
        {"192.168.1", false, 0, 0, QValidator::Intermediate},
        {"", false, 0, 0, QValidator::Intermediate},
    };
    IPAddressValidator withPort(nullptr, false, true);
    IPAddressValidator plain(nullptr, false);
    for (const Case& c : cases) {
        // Both start with values no row expects. An address without a port must therefore actively
        // write port 0 over the -1, and a failed parse must leave the address as it was.
        quint32 address = 0xDEADBEEF;
        int port = -1;
        EXPECT_EQ(parseSwitcherAddress(c.text, &address, &port), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(address, 0xDEADBEEFu) << c.text << ": changed on failure";
        }
        QString text = c.text;
        int pos = text.size();
        EXPECT_EQ(withPort.validate(text, pos), c.withPort) << c.text;
        // Without ports, nothing with a ':' passes.
        if (QString(c.text).contains(':')) {
            text = c.text;
            pos = text.size();
            EXPECT_EQ(plain.validate(text, pos), QValidator::Invalid) << c.text;
        }
    }
}

TEST(AddressEditTest, WithPortsTypesAndReadsAnAddressAndPort)
{
    IPAddressEdit edit(nullptr, false, true);
    QTest::keyClicks(&edit, "127.0.0.1:19910");
    EXPECT_EQ(edit.text(), "127.0.0.1:19910");
    EXPECT_TRUE(edit.hasAcceptableInput());
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), ColourPalette::kBonesGrey);
    EXPECT_EQ(edit.getIPv4Address(), 0x7F000001u);
    EXPECT_EQ(edit.port(), 19910);
    EXPECT_EQ(edit.normalisedAddress(), "127.0.0.1:19910");

    // Outside 1-65535: shown red, nothing to take.
    for (const char* bad : {"127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:"}) {
        // setText() bypasses the typing rules, so the field itself must judge these texts and
        // withhold both address and port.
        edit.setText(bad);
        EXPECT_FALSE(edit.hasAcceptableInput()) << bad;
        EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), ColourPalette::kRed) << bad;
        EXPECT_EQ(edit.normalisedAddress(), QString()) << bad;
        EXPECT_EQ(edit.port(), 0) << bad;
    }
    edit.setText("010.0.0.001:00080");
    EXPECT_EQ(edit.normalisedAddress(), "10.0.0.1:80");

    // The plain field takes no ':', and shows it refused rather than join the port to the address.
    IPAddressEdit plain(nullptr, false);
    // Dropping just the colon would leave "127.0.0.119910", so all the keys stay visible and the
    // whole text counts as refused.
    QTest::keyClicks(&plain, "127.0.0.1:19910");
    EXPECT_EQ(plain.text(), "127.0.0.1:19910");
    EXPECT_FALSE(plain.hasAcceptableInput());
    EXPECT_EQ(plain.getIPv4Address(), 0u);
}

// A digit, dot or colon the address validator refuses never leaves another address behind: the
// text stays as typed, red, with nothing to take, until the typing makes an address again.
TEST(AddressEditTest, AKeyPastAnAddressIsKeptRedNeverCut)
{
    struct Row {
        bool port;
        const char* keys;
        int backspaces;      // then typed away
        const char* address; // what is left to take
    } const rows[] = {
        {false, "192.168.1.256", 1, "192.168.1.25"}, {false, "192.168.1.2555", 2, "192.168.1.25"},
        {false, "1.2.3.4.5", 2, "1.2.3.4"},           {false, "300.1.1.1", 7, "30"},
        {true, "10.0.0.1:655350", 1, "10.0.0.1:65535"}, {false, "10.0.0.1:80", 3, "10.0.0.1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keys);
        IPAddressEdit edit(nullptr, false, r.port);
        QTest::keyClicks(&edit, QString::fromLatin1(r.keys));
        EXPECT_EQ(edit.text(), QString::fromLatin1(r.keys));
        EXPECT_FALSE(edit.hasAcceptableInput());
        EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), ColourPalette::kRed);
        EXPECT_EQ(edit.getIPv4Address(), 0u);
        EXPECT_EQ(edit.normalisedAddress(), QString());
        for (int i = 0; i < r.backspaces; ++i)
            QTest::keyClick(&edit, Qt::Key_Backspace);
        EXPECT_EQ(edit.text(), QString::fromLatin1(r.address));
        // Counting dots is enough here because the octets left in these rows are all in range.
        // "30" has none, so it stays red as an unfinished address.
        const bool complete = edit.text().count(QLatin1Char('.')) == 3;
        EXPECT_EQ(edit.hasAcceptableInput(), complete);
        EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text),
                  complete ? ColourPalette::kBonesGrey : ColourPalette::kRed);
    }
}

} // namespace
