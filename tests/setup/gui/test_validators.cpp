// The seven validators over tables of acceptable, intermediate and invalid input.
#include "SetupValidators.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = QValidator::State;
const S I = QValidator::Invalid;
const S M = QValidator::Intermediate;
const S A = QValidator::Acceptable;

struct Case {
    QString text;
    S expected;
};

void expectStates(const QValidator& v, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        QString text = c.text;
        int pos = text.size();
        EXPECT_EQ(v.validate(text, pos), c.expected) << text.toStdString();
        EXPECT_EQ(text, c.text); // validate never edits the text
    }
}

QString repeated(const QString& s, int n) { return s.repeated(n); }

TEST(SetupValidators, Utf8LengthCountsBytesNotCharacters)
{
    MaxUtf8LengthValidator v(64, MaxUtf8LengthValidator::AllowEmpty, nullptr);
    const QString threeBytes = QString::fromUtf8("\xe2\x82\xac"); // the euro sign
    const QString fourBytes = QString::fromUtf8("\xf0\x9f\x8e\xac"); // a clapper board (two UTF-16 units)
    expectStates(v, {
                        {repeated("a", 63), A},
                        {repeated("a", 64), I},
                        {repeated(threeBytes, 21), A},
                        {repeated(threeBytes, 22), I},
                        {repeated(fourBytes, 15) + "abc", A},
                        {repeated(fourBytes, 16), I},
                        {QString(), A},
                        {" leading", M},
                        {"trailing\t", M},
                        {QString::fromUtf8("nbsp\xc2\xa0"), M},
                        {"in between", A},
                        {"<b>html</b>", A},
                    });
    MaxUtf8LengthValidator strict(8, 0, nullptr);
    expectStates(strict, {{QString(), M}, {"1234567", A}, {"12345678", I}});
    MaxUtf8LengthValidator spaces(16,
                                  MaxUtf8LengthValidator::AllowLeadingWhitespace |
                                      MaxUtf8LengthValidator::AllowTrailingWhitespace,
                                  nullptr);
    expectStates(spaces, {{" both ", A}, {"\ttab", A}});
}

TEST(SetupValidators, Utf8FixupTrimsOnlyTheDisallowedEnds)
{
    const struct {
        int flags;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "  name  ", "name"},
        {MaxUtf8LengthValidator::AllowLeadingWhitespace, "  name  ", "  name"},
        {MaxUtf8LengthValidator::AllowTrailingWhitespace, "  name  ", "name  "},
        {MaxUtf8LengthValidator::AllowLeadingWhitespace | MaxUtf8LengthValidator::AllowTrailingWhitespace, "  name  ",
         "  name  "},
        {0, " ", ""},
    };
    for (const auto& c : cases) {
        MaxUtf8LengthValidator v(64, c.flags, nullptr);
        QString text = QString::fromLatin1(c.in);
        v.fixup(text);
        EXPECT_EQ(text, QString::fromLatin1(c.out)) << c.flags << " '" << c.in << "'";
    }
    // The length is not corrected.
    MaxUtf8LengthValidator v(4, 0, nullptr);
    QString text = QStringLiteral("longer");
    v.fixup(text);
    EXPECT_EQ(text, QStringLiteral("longer"));
}

TEST(SetupValidators, ExFatFileNamesRefuseReservedAndNonAsciiCharacters)
{
    ExFatFileNameValidator v(16, 0, nullptr);
    expectStates(v, {
                        {"clip_01.mov", A},
                        {repeated("x", 15), A},
                        {repeated("x", 16), I},
                        {QString(), M},
                        {" leading", I},
                        {"trailing ", M},
                        {"a:b", I},
                        {"a*b", I},
                        {"a/b", I},
                        {"a\\b", I},
                        {"a\"b", I},
                        {"a<b", I},
                        {"a>b", I},
                        {"a|b", I},
                        {"a?b", I},
                        {QString::fromUtf8("caf\xc3\xa9"), I},
                        {QStringLiteral("tab\there"), I},
                        {QString(QChar(127)) + "del", A},
                    });
    ExFatFileNameValidator reserved(16, MaxUtf8LengthValidator::AllowReservedCharacters | MaxUtf8LengthValidator::AllowEmpty,
                                    nullptr);
    expectStates(reserved, {{"a:b", A}, {"a?b", A}, {QString(), A}, {QString::fromUtf8("\xc3\xa9:"), I}});
}

TEST(SetupValidators, NonEmptyAndUnsignedRanges)
{
    NonEmptyValidator nonEmpty(nullptr);
    expectStates(nonEmpty, {{QString(), M}, {" ", A}, {"x", A}});

    UnsignedIntValidator port(1, 65535, nullptr);
    expectStates(port, {
                           {QString(), M},
                           {"1", A},
                           {"9977", A},
                           {"65535", A},
                           {"65536", M}, // Qt's rule: as many digits as the top is Intermediate
                           {"99999", M},
                           {"655350", I},
                           {"0", I},
                           {"01", I},
                           {"-1", I},
                           {"+1", I},
                           {" 1", I},
                           {"1x", I},
                       });
    UnsignedIntValidator range(100, 500, nullptr);
    expectStates(range, {{"5", M}, {"50", M}, {"250", A}, {"501", M}, {"5010", I}});
}

TEST(SetupValidators, IpAddressesFullAndPartial)
{
    IpAddressValidator v(nullptr);
    expectStates(v, {
                        {"192.168.1.1", A},
                        {"0.0.0.0", A},
                        {"255.255.255.255", A},
                        {"192.168.", M},
                        {"192.168.1", M},
                        {"1..2", M},
                        {"...", M},
                        {"10", M},
                        {QString(), M},
                        {"256.1.1.1", I},
                        {"1.2.3.4.5", I},
                        {"1.2.3.256", I},
                        {"a.b.c.d", I},
                        {"1.2.3.4 ", I},
                        {"1,2", I},
                    });
    // An Intermediate verdict from the partial expression leaves the cursor where it was.
    QString text = QStringLiteral("1..2");
    int pos = 2;
    EXPECT_EQ(v.validate(text, pos), M);
    EXPECT_EQ(pos, 2);

    IpAddressOrEmptyValidator orEmpty(nullptr);
    expectStates(orEmpty, {{QString(), A}, {"10.0.0.7", A}, {"10.0.", M}, {"300.1.1.1", I}});
}

TEST(SetupValidators, EMailAddresses)
{
    EMailAddressValidator v(nullptr);
    expectStates(v, {
                        {QString(), A},
                        {"operator@studio.tv", A},
                        {"First.Last+tag@Example.COM", A},
                        {"operator@studio", M},
                        {"operator@", M},
                        {"operator", M},
                        {"operator@studio.", M},
                        {"oper ator@studio.tv", I},
                        {"operator@studio.tv ", I},
                        {"a@b@c.de", I},
                    });
}

} // namespace
