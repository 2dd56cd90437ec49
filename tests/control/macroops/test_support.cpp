#include "test_support.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "TavOpWrapper.h"

#include <gtest/gtest.h>

Bytes Hex(const std::string &text)
{
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes &bytes)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

bool UseCommaLocale()
{
    const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            setenv("LOCPATH", IXOR_TEST_LOCALE_DIR, 1);
        for (const char *name : names) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
                return true;
        }
    }
    UseCLocale();
    return false;
}

void UseCLocale()
{
    std::setlocale(LC_ALL, "C");
}

unsigned char *MallocBytes(const Bytes &bytes, size_t minSize)
{
    const size_t n = bytes.size() > minSize ? bytes.size() : minSize;
    auto *p = static_cast<unsigned char *>(std::malloc(n ? n : 1));
    std::memset(p, 0xAA, n);
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

Bytes RawBytes(const TavOpWrapper &w)
{
    return Bytes(w.raw(), w.raw() + w.rawSize());
}

bool IsWrapperOf(const TavOpWrapper &w, const std::string &name)
{
    // Itanium mangling of a class at namespace scope: its length, then its name.
    const std::string full = "TavOpWrapper" + name;
    return typeid(w).name() == std::to_string(full.size()) + full;
}

Bytes MarkedHex(const std::string &text, unsigned char fill, std::vector<bool> *pad)
{
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits += c;
    }
    Bytes out;
    if (pad)
        pad->clear();
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const std::string two = digits.substr(i, 2);
        const bool isPad = two == "--";
        out.push_back(isPad ? fill
                            : static_cast<unsigned char>(std::strtoul(two.c_str(), nullptr, 16)));
        if (pad)
            pad->push_back(isPad);
    }
    return out;
}

std::unique_ptr<TavOpWrapper> Parse(const Bytes &record)
{
    return std::unique_ptr<TavOpWrapper>(
        TavOpWrapperParse(static_cast<unsigned>(record.size()), MallocBytes(record), true));
}

void RunOpSteps(const std::vector<OpStep> &cases)
{
    for (const OpStep &c : cases) {
        const Bytes record = Hex(c.record);
        std::unique_ptr<TavOpWrapper> w = Parse(record);
        ASSERT_NE(w, nullptr) << c.record;
        if (c.kind == OpStep::Get) {
            std::string out = "stale";
            EXPECT_EQ(w->getParameterValue(c.index, out), c.ok) << c.record << " #" << c.index;
            EXPECT_EQ(out, c.text) << c.record << " #" << c.index;
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record));
        } else {
            EXPECT_EQ(w->setParameterValue(c.index, c.text), c.ok)
                << c.record << " #" << c.index << " \"" << c.text << "\"";
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(Hex(c.after)))
                << c.record << " #" << c.index << " \"" << c.text << "\"";
        }
    }
}
