// The upstream keyer messages built with the message classes, pinned byte for byte, and the
// parsers' size rules and host-order fields of the keyer state messages.
#include "RecordingDelegates.h"
#include "TyvClientAtomParser.h"
#include "TyvServerAtomParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Wire = std::vector<uint8_t>;

// A is named by the caller while Args is deduced, so a message with a mask passes it as the
// constructor argument and "RACK" passes nothing. fill writes the fields in host order, and
// PrepareForNetwork has to come after it because its result is what gets pinned. The bytes are
// copied into a Wire because out ends with this function.
template <class A, class... Args> Wire Build(const std::function<void(A*)>& fill, Args... args)
{
    TyvOutgoingAtom<A> out(args...);
    EXPECT_TRUE(out.IsValid());
    // EXPECT_TRUE does not return, so this does. The empty result then fails ExpectBody's size
    // check, which stops there before anything is indexed.
    if (!out.IsValid())
        return {};
    fill(out.Get());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.PrepareForNetwork());
    return Wire(p, p + out.GetSize());
}

// Every body byte not listed must be 0.
void ExpectBody(const char* name, const Wire& atom, size_t size, const char* code, std::map<size_t, uint8_t> nonZero)
{
    // ASSERT_EQ leaves this function only, so a wrong size skips the indexing below while the
    // later ExpectBody calls of the test still run.
    ASSERT_EQ(atom.size(), size) << name;
    // The size is big-endian in the first two bytes: 72 must appear as 0x00, 0x48.
    EXPECT_EQ(atom[0], size >> 8) << name;
    EXPECT_EQ(atom[1], size & 0xFF) << name;
    EXPECT_EQ(std::string(atom.begin() + 4, atom.begin() + 8), code) << name;
    // Offsets in nonZero count from the start of the atom, header included, so the first body byte
    // is 8.
    for (size_t i = 8; i < atom.size(); ++i) {
        auto it = nonZero.find(i);
        EXPECT_EQ(atom[i], it == nonZero.end() ? 0 : it->second) << name << " offset " << i;
    }
}

TEST(KeyerMessageWire, ChangeMessagesCarryMaskKeysAndValueOnly)
{
    // The 32-bit mask fills bytes 8 to 11, so 0x10 lands in byte 11. The rotation is in tenths:
    // -450 is 0xFFFFFE3E, which must be sign-extended over bytes 32 to 35.
    ExpectBody("CKDV rotation -45", Build<TyvAtomChangeKeyDVEAndFlyParameters>([](auto* a) {
                   a->Set_me_index(1);
                   a->Set_key_index(3);
                   a->Set_rotation(-450);
               }, 0x10u),
               72, "CKDV", {{11, 0x10}, {12, 1}, {13, 3}, {32, 0xFF}, {33, 0xFF}, {34, 0xFE}, {35, 0x3E}});
    ExpectBody("CKDV rate", Build<TyvAtomChangeKeyDVEAndFlyParameters>([](auto* a) { a->Set_rate(255); }, 0x2000000u),
               72, "CKDV", {{8, 0x02}, {68, 255}});
    // With no field set, only the mask travels: 0x1E00000 is 01 E0 00 00. All value bytes must
    // stay 0, so the message buffer has to start out zeroed.
    ExpectBody("CKDV mask reset", Build<TyvAtomChangeKeyDVEAndFlyParameters>([](auto*) {}, 0x1E00000u), 72, "CKDV",
               {{8, 0x01}, {9, 0xE0}});
    // This mask is 16 bits wide, so 0x0080 lands in byte 9 and not in byte 11 as it would with
    // "CKDV". 2000 is 0x07D0.
    ExpectBody("CACK saturation", Build<TyvAtomChangeKeyAdvancedChromaParameters>([](auto* a) { a->Set_saturation(2000); },
                                                                                  0x0080),
               36, "CACK", {{9, 0x80}, {26, 0x07}, {27, 0xD0}});
    // Negative 16-bit values go out as two's complement: -1000 is 0xFC18.
    ExpectBody("CACK brightness", Build<TyvAtomChangeKeyAdvancedChromaParameters>([](auto* a) { a->Set_brightness(-1000); },
                                                                                  0x0020),
               36, "CACK", {{9, 0x20}, {22, 0xFC}, {23, 0x18}});
    // A zero mask still carries the key frame; bytes 8 to 11 stay 0 and only byte 12 is set.
    ExpectBody("RFlK to B", Build<TyvAtomRunFlyKey>([](auto* a) { a->Set_key_frame(2); }, 0), 16, "RFlK", {{12, 2}});
    ExpectBody("RFlK infinity", Build<TyvAtomRunFlyKey>([](auto* a) {
                   a->Set_key_index(1);
                   a->Set_key_frame(4);
                   a->Set_run_infinity_index(2);
               }, 0x02),
               16, "RFlK", {{8, 2}, {10, 1}, {12, 4}, {13, 2}});
    // Bit 0x1000 of a 32-bit mask falls in its third byte, offset 10. 3599 is 0x0E0F, high byte
    // first.
    ExpectBody("CKFP frame B border hue", Build<TyvAtomChangeKeyFlyKeyFrameParameters>([](auto* a) {
                   a->Set_key_frame(2);
                   a->Set_border_hue(3599);
               }, 0x1000u),
               64, "CKFP", {{10, 0x10}, {14, 2}, {46, 0x0E}, {47, 0x0F}});
    // Four mask bits and four signed values of both signs, each with a different byte pair, so
    // swapped neighbours would show: 9000 is 0x2328, -9000 is 0xDCD8, -16000 is 0xC180 and 16000
    // is 0x3E80.
    ExpectBody("CKMs reset", Build<TyvAtomChangeKeyMask>([](auto* a) {
                   a->Set_mask_top(9000);
                   a->Set_mask_bottom(-9000);
                   a->Set_mask_left(-16000);
                   a->Set_mask_right(16000);
               }, 0x1E),
               20, "CKMs", {{8, 0x1E}, {12, 0x23}, {13, 0x28}, {14, 0xDC}, {15, 0xD8}, {16, 0xC1}, {17, 0x80},
                            {18, 0x3E}, {19, 0x80}});
    // The mask has three bits set but two values are filled in: 10000 (0x2710) at 20 and 5000
    // (0x1388) at 24. Bytes 22 and 23 between them must therefore stay 0.
    ExpectBody("CACC sampled colour", Build<TyvAtomChangeKeyAdvancedChromaCursor>([](auto* a) {
                   a->Set_sampled_y(10000);
                   a->Set_sampled_cr(5000);
               }, 0xE0),
               28, "CACC", {{8, 0xE0}, {20, 0x27}, {21, 0x10}, {24, 0x13}, {25, 0x88}});
    ExpectBody("CKTp fly", Build<TyvAtomChangeKeyType>([](auto* a) { a->Set_fly_enabled(1); }, 0x02), 16, "CKTp",
               {{8, 2}, {12, 1}});
    ExpectBody("RACK colour", Build<TyvAtomResetKeyAdvancedChroma>([](auto* a) { a->Set_reset(4); }), 12, "RACK",
               {{11, 4}});
}

// Builds an atom by hand, without the message classes, so the parsers are tested independently of
// them. The body must already be in network order, size must be at least 8 to hold the header, and
// bytes the body does not reach stay 0.
Wire Raw(size_t size, const char* code, const Wire& body)
{
    Wire a(size, 0);
    a[0] = uint8_t(size >> 8);
    a[1] = uint8_t(size);
    std::memcpy(a.data() + 4, code, 4);
    // The second condition drops body bytes that would fall past the atom's end.
    for (size_t i = 0; i < body.size() && 8 + i < size; ++i)
        a[8 + i] = body[i];
    return a;
}

// Takes the atom by value, so the parser's in-place conversion does not reach the caller's bytes.
// The result is "none" unless the delegate was called exactly once.
std::string ParseClient(Wire atom)
{
    RecordingClientDelegate d;
    TyvClientAtomParser(&d, nullptr, uint16_t(atom.size()), atom.data());
    return d.calls.size() == 1 ? d.calls[0].handler : "none";
}

TEST(KeyerMessageParse, StateMessagesHaveExactSizes)
{
    const struct {
        const char* code;
        size_t size;
        const char* handler;
    } rows[] = {
        {"KeOn", 12, "KeyOnAir"},
        {"KeBP", 28, "KeyBasicParameters"},
        {"KBfT", 16, "KeyBasicParametersKeyTypeFillInput"},
        {"KeLm", 20, "KeyLumaParameters"},
        {"KeCk", 20, "KeyChromaParameters"},
        {"KACk", 32, "KeyAdvancedChromaParameters"},
        {"KACC", 24, "KeyAdvancedChromaCursor"},
        {"KePt", 24, "KeyPatternParameters"},
        {"KeDV", 68, "KeyDVEAndFlyParameters"},
        {"KeFS", 16, "KeyFlyState"},
        {"KKFP", 60, "KeyFlyKeyFrameParameters"},
    };
    // The size field and the length passed always agree here, so "corrupt" can only come from the
    // message's own size rule. Even the shortest row, 12 - 4 = 8, still holds a full header.
    for (const auto& r : rows) {
        EXPECT_EQ(ParseClient(Raw(r.size, r.code, {})), r.handler) << r.code;
        EXPECT_EQ(ParseClient(Raw(r.size + 4, r.code, {})), "corrupt") << r.code;
        EXPECT_EQ(ParseClient(Raw(r.size - 4, r.code, {})), "corrupt") << r.code;
    }
    // Commands are the server's: the client parser does not know them.
    EXPECT_EQ(ParseClient(Raw(12, "CKOn", {})), "unknown");
}

TEST(KeyerMessageParse, SignedFieldsArriveInHostOrder)
{
    // Body byte i lands at offset 8 + i: size_x is 0x01F4 (500) at 12, size_y is 0x03E8 (1000) at
    // 16 and position_x is 0xFFFFFC18 (-1000) at 20. The rotation is added at 28, four bytes
    // earlier than in "CKDV".
    Wire kedv = Raw(68, "KeDV", {0, 1, 0, 0, 0, 0, 0x01, 0xF4, 0, 0, 0x03, 0xE8, 0xFF, 0xFF, 0xFC, 0x18});
    kedv[28] = 0xFF;
    kedv[29] = 0xFF;
    kedv[30] = 0xFE;
    kedv[31] = 0x3E;
    // ParseClient works on a copy, so kedv is still in network order for the next parse. Parsing
    // the same buffer twice would present an already swapped header.
    ASSERT_EQ(ParseClient(kedv), "KeyDVEAndFlyParameters");
    RecordingClientDelegate d;
    TyvClientAtomParser(&d, nullptr, 68, kedv.data());
    auto* k = reinterpret_cast<TyvAtomKeyDVEAndFlyParameters*>(kedv.data());
    EXPECT_EQ(k->Get_key_index(), 1);
    EXPECT_EQ(k->Get_size_x(), 500u);
    EXPECT_EQ(k->Get_size_y(), 1000u);
    EXPECT_EQ(k->Get_position_x(), -1000);
    EXPECT_EQ(k->Get_rotation(), -450);

    // The fill input is 0x03E8 at offset 14, the mask top 0x2328 at 20 and the mask bottom 0xDCD8
    // at 22; the last one checks that the 16-bit sign survives the swap.
    Wire kebp = Raw(28, "KeBP", {0, 2, 3, 1, 1, 0, 0x03, 0xE8, 0, 1, 1, 0, 0x23, 0x28, 0xDC, 0xD8});
    TyvClientAtomParser(&d, nullptr, 28, kebp.data());
    auto* b = reinterpret_cast<TyvAtomKeyBasicParameters*>(kebp.data());
    EXPECT_EQ(b->Get_fill_input_id(), 1000);
    EXPECT_EQ(b->Get_mask_top(), 9000);
    EXPECT_EQ(b->Get_mask_bottom(), -9000);
}

TEST(KeyerMessageParse, ServerSideKnowsEveryKeyerCommand)
{
    const char* commands[] = {"CKOn", "DKOn", "CKTp", "CKeF", "CKfT", "CKeC", "CKMs", "CKLm", "CKCk", "CACK", "CACC",
                              "RACK", "SKCV", "CKPt", "SKPV", "CKDV", "SKDV", "SFKF", "RFKF", "CKFP", "RFlK"};
    for (const char* code : commands) {
        // Reading the four characters big-endian gives the numeric code that the descriptor table
        // is searched by.
        const TyvAtomDesc* desc = TyvFindAtomDesc(uint32_t(TyvLoadBigEndian(reinterpret_cast<const uint8_t*>(code), 4)));
        ASSERT_NE(desc, nullptr) << code;
        Wire atom = Raw(desc->fixedSize, code, {});
        RecordingServerDelegate d;
        TyvServerAtomParser(&d, nullptr, uint16_t(atom.size()), atom.data());
        ASSERT_EQ(d.calls.size(), 1u) << code;
        EXPECT_EQ(d.calls[0].handler, desc->name) << code;
        // The longer atom states its longer size in its header, so it is rejected for differing
        // from fixedSize and not for a mismatch with the length passed.
        Wire longer = Raw(desc->fixedSize + 4, code, {});
        RecordingServerDelegate d2;
        TyvServerAtomParser(&d2, nullptr, uint16_t(longer.size()), longer.data());
        ASSERT_EQ(d2.calls.size(), 1u) << code;
        EXPECT_EQ(d2.calls[0].handler, "corrupt") << code;
    }
}

} // namespace
