// Table-driven dispatch checks shared by the wrapper tests.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>

#include <ostream>
#include <string>
#include <vector>


struct StubSpec {
    const char* method;
    HRESULT result;
    QVariantList outputs = {};
};

// One event: the stubs to install, the notification, the signals expected in order, and
// (optionally) exactly the library calls expected. A row that expects no signal and lists no
// calls (or lists {"none"}) is an event without a getter: nothing may be read.
struct Row {
    const char* name;
    uint32_t code;
    std::vector<StubSpec> stubs;
    std::vector<std::string> expected;
    std::vector<std::string> calls = {};
    uint32_t argument = 0;
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

inline std::string argText(const QVariant& v)
{
    return variantText(v).toStdString();
}

// "name(a,b)" as the recorder writes it.
template <class... A>
std::string sig(const char* name, A... args)
{
    std::vector<std::string> parts = {argText(QVariant::fromValue(args))...};
    std::string s = std::string(name) + "(";
    for (size_t i = 0; i < parts.size(); ++i)
        s += (i ? "," : "") + parts[i];
    return s + ")";
}

template <class Fake>
void applyStubs(Fake& fake, const std::vector<StubSpec>& stubs)
{
    for (const StubSpec& s : stubs)
        fake.stub(s.method, s.result, s.outputs);
}

template <class Fake>
std::vector<std::string> callNames(const Fake& fake)
{
    std::vector<std::string> names;
    for (const FakeCall& c : fake.calls())
        names.push_back(c.name);
    return names;
}

// The calls a row expects (see Row).
template <class Fake>
void checkCalls(const Fake& fake, const Row& row)
{
    if (row.calls == std::vector<std::string>{"none"} || (row.calls.empty() && row.expected.empty())) {
        EXPECT_EQ(callNames(fake), std::vector<std::string>{}) << "an event without a getter reads nothing";
    } else if (!row.calls.empty()) {
        EXPECT_EQ(callNames(fake), row.calls);
    }
}
