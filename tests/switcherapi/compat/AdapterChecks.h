// Checks shared by the adapter tests: tables of old operations that must reach one current
// operation each, and the slot order of the old layouts.
#pragma once

#include "VideoRecorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace compat_test {

struct ForwardRow {
    std::string adapter;
    std::string op;
    std::string expected; // the current call, "-" for none
    HRESULT expectedResult;
    std::function<HRESULT()> call;
    Recorder* target;
};

// The rows of one forwarding check. The current call of a row is the one given, else the old
// name passed through rename (when set), else the old name itself.
struct ForwardTable {
    using Rename = std::function<std::string(const std::string&)>;
    explicit ForwardTable(Rename renameOld = nullptr) : rename(std::move(renameOld)) {}

    void Add(const char* adapter, Recorder* target, const char* op, std::function<HRESULT()> call,
             std::string expected = "", HRESULT result = kMarker)
    {
        if (expected.empty())
            expected = rename ? rename(op) : std::string(op);
        rows.push_back({adapter, op, std::move(expected), result, std::move(call), target});
    }

    Rename rename;
    std::vector<ForwardRow> rows;
};

// One row per operation of LIST (an operation list macro taking (name, params, args)) of the
// adapter object, each called with zeroed arguments.
#define VYN_FORWARD_ROW(name, params, args)                                                                   \
    vynTable.Add(vynLabel, vynTarget, #name, [vynObject] { return CallZeroed<VynIface>(vynObject, &VynIface::name); });
#define VYN_FORWARD_TABLE(table, adapterLabel, targetObj, IfaceType, object, LIST)                           \
    {                                                                                                         \
        ForwardTable& vynTable = table;                                                                       \
        using VynIface = IfaceType;                                                                           \
        const char* vynLabel = adapterLabel;                                                                  \
        Recorder* vynTarget = targetObj;                                                                      \
        VynIface* vynObject = object;                                                                         \
        LIST(VYN_FORWARD_ROW)                                                                                 \
    }

// Whether the QueryInterface calls that look a delegate up count among a row's calls.
enum class Lookups { Counted, Ignored };

// Each row with its target answering kMarker: the call gives the row's result and reaches exactly
// its current call ("-": nothing but lookups).
inline void ExpectForwarding(const std::vector<ForwardRow>& rows, Lookups lookups)
{
    for (const ForwardRow& row : rows) {
        SCOPED_TRACE(row.adapter + "::" + row.op);
        row.target->calls().clear();
        row.target->result = kMarker;
        EXPECT_EQ(row.call(), row.expectedResult);
        std::vector<std::string> calls = row.target->calls();
        if (lookups == Lookups::Ignored)
            calls.erase(std::remove(calls.begin(), calls.end(), "QueryInterface"), calls.end());
        if (row.expected == "-") {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], row.expected);
    }
}

} // namespace compat_test

// Slot order: the member functions of Iface in the order of its layout.
#define S(op) Slot(&I::op)
#define SLOTS(Iface, ...)                                                                                     \
    {                                                                                                         \
        using I = Iface;                                                                                      \
        ExpectSlots<I>(#Iface, {__VA_ARGS__});                                                                \
    }
