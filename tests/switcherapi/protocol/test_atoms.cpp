// Message classes: wire bytes, sizing, byte order and text fields.
#include "TyvAtom.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (!isspace(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

template <class A, class... Args>
std::vector<uint8_t> Build(std::function<void(A*)> fill, Args... args)
{
    TyvOutgoingAtom<A> out(args...);
    EXPECT_TRUE(out.IsValid());
    fill(out.Get());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.PrepareForNetwork());
    return std::vector<uint8_t>(p, p + out.GetSize());
}

struct Golden {
    const char* what;
    std::function<std::vector<uint8_t>()> build;
    const char* hex;
};

// Expected bytes written from the message tables, not from the classes.
const Golden kGolden[] = {
    {"_ver 2.30", [] { return Build<TyvAtomCapabilitiesVersion>([](auto* a) { a->Set_version(0x2001E); }); },
     "000c0000 5f766572 0002001e"},
    {"_pin name and model",
     [] {
         return Build<TyvAtomCapabilitiesProductInfo>([](auto* a) {
             a->SetString_name("Vyn Mini");
             a->Set_model(0x0d);
         });
     },
     "00340000 5f70696e 56796e204d696e69" 
     "0000000000000000000000000000000000000000000000000000000000000000"
     "0d000000"},
    {"_top each count at its offset",
     [] {
         return Build<TyvAtomCapabilitiesTopLevel>([](auto* a) {
             a->Set_num_me_blocks(1);
             a->Set_num_sources(2);
             a->Set_num_dsks(3);
             a->Set_num_aux_outputs(4);
             a->Set_num_mix_minus_outputs(5);
             a->Set_num_media_players(6);
             a->Set_num_multiviews(7);
             a->Set_serial_port(8);
             a->Set_num_quadrels(9);
             a->Set_has_dve(10);
             a->Set_has_stingers(11);
             a->Set_num_tessaras(12);
             a->Set_has_audio_mixer(13);
             a->Set_unknown_21(14);
             a->Set_num_talkback_inputs(15);
             a->Set_has_veltrix_audio_mixer(16);
             a->Set_has_sd_down_conversion_method(17);
             a->Set_has_down_converted_hd_mode(18);
             a->Set_has_camera_control(19);
             a->Set_has_serial_ptz(20);
             a->Set_has_serial_gvg100(21);
             a->Set_has_sdi3g_output_level(22);
             a->Set_has_advanced_chroma(23);
             a->Set_has_configurable_outputs(24);
             a->Set_has_auto_video_mode(25);
         });
     },
     "00240000 5f746f70 0102030405060708 090a0b0c0d0e0f10 1112131415161718 19000000"},
    {"_MvC",
     [] {
         return Build<TyvAtomCapabilitiesMultiView>([](auto* a) {
             a->Set_num_windows(10);
             a->Set_can_change_layout(1);
             a->Set_label_video_capability(2);
             a->Set_has_safe_area(1);
             a->Set_has_quadrant_layouts(1);
         });
     },
     "00140000 5f4d7643 0a010002 00000100 01000000"},
    {"_VMC three entries, unpadded",
     [] {
         return Build<TyvAtomCapabilitiesVideoMode>(
             [](auto* a) {
                 TyvStructCapabilitiesVideoModeEntry* e = a->GetPtr_supported_modes();
                 e[0].Set_video_mode(1);
                 e[0].Set_multiview_modes(0x00000002);
                 e[0].Set_down_converted_hd_modes(0x01020304);
                 e[1].Set_video_mode(6);
                 e[1].Set_requires_reconfiguration(1);
                 e[2].Set_video_mode(29);
                 e[2].Set_multiview_modes(0x20000000);
             },
             3);
     },
     "00330000 5f564d43 00030000"
     "01000000 00000002 01020304 00"
     "06000000 00000000 00000000 01"
     "1d000000 20000000 00000000 00"},
    {"_DVE three styles",
     [] {
         return Build<TyvAtomCapabilitiesDVE>(
             [](auto* a) {
                 a->Set_can_rotate(1);
                 a->SetAt_supported_dve_transition_styles(0, 0);
                 a->SetAt_supported_dve_transition_styles(1, 7);
                 a->SetAt_supported_dve_transition_styles(2, 34);
             },
             3);
     },
     "00100000 5f445645 01000003 00072200"},
    {"TlIn two inputs",
     [] {
         return Build<TyvAtomTalliedInputs>(
             [](auto* a) {
                 a->SetAt_tally(0, 1);
                 a->SetAt_tally(1, 2);
             },
             2);
     },
     "000c0000 546c496e 00020102"},
    {"Time 23:59:59:59",
     [] {
         return Build<TyvAtomTimecode>([](auto* a) {
             a->Set_hours(23);
             a->Set_minutes(59);
             a->Set_seconds(59);
             a->Set_frames(59);
         });
     },
     "00100000 54696d65 173b3b3b 00000000"},
    {"TiRq header only", [] { return Build<TyvAtomTimecodeRequest>([](auto*) {}); }, "00080000 54695271"},
    {"CTCC time of day", [] { return Build<TyvAtomChangeTimecodeConfig>([](auto* a) { a->Set_mode(1); }); },
     "000c0000 43544343 01000000"},
    {"Warn", [] { return Build<TyvAtomWarningMessage>([](auto* a) {
                   a->SetString_warning_msg("Hot");
                   a->Set_unknown_48(0x0102);
               }); },
     "00340000 5761726e 486f7400" 
     "000000000000000000000000000000000000000000000000000000000000000000000000"
     "01020000"},
    {"CVdM", [] { return Build<TyvAtomChangeCoreVideoMode>([](auto* a) { a->Set_video_mode(11); }); },
     "000c0000 4356644d 0b000000"},
    {"CDcO letterbox", [] { return Build<TyvAtomChangeCurrentDownConvertedMode>([](auto* a) { a->Set_method(1); }); },
     "000c0000 4344634f 01000000"},
    {"CDHV", [] { return Build<TyvAtomChangeDownConvertedHDVideoMode>([](auto* a) {
                   a->Set_core_video_mode(12);
                   a->Set_down_converted_video_mode(6);
               }); },
     "000c0000 43444856 0c060000"},
    {"C3sl level B", [] { return Build<TyvAtomChangeSDI3GOutputLevel>([](auto* a) { a->Set_level_a(0); }); },
     "000c0000 4333736c 00000000"},
    {"AiVM on", [] { return Build<TyvAtomAutoVideoMode>([](auto* a) { a->Set_enabled(1); }); },
     "000c0000 4169564d 01000000"},
    {"CMVM", [] { return Build<TyvAtomChangeMultiViewVideoMode>([](auto* a) {
                   a->Set_core_video_mode(13);
                   a->Set_multiview_video_mode(8);
               }); },
     "000c0000 434d564d 0d080000"},
    {"CPgI input 0x1234", [] { return Build<TyvAtomChangeProgramInput>([](auto* a) {
                   a->Set_me_index(1);
                   a->Set_input_id(0x1234);
               }); },
     "000c0000 43506749 01001234"},
    {"_TlC", [] { return Build<TyvAtomCapabilitiesTally>([](auto* a) {
                   a->Set_unknown_8(0xA1B2C3D4);
                   a->Set_unknown_12(5);
               }); },
     "00100000 5f546c43 a1b2c3d4 05000000"},
};

TEST(TyvAtomWire, GoldenBytes)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.what);
        EXPECT_EQ(g.build(), FromHex(g.hex));
    }
}

TEST(TyvAtomWire, CodesCompareAsHostNumbers)
{
    EXPECT_EQ(TyvCode("DCut"), 0x44437574u);
    EXPECT_LT(TyvCode("_VMC"), TyvCode("_ver")); // 'V' < 'v'
    EXPECT_EQ(TyvAtomCapabilitiesVersion::kCode, TyvCode("_ver"));

    TyvAtomProgramInputSelection a{};
    a.Initialise();
    EXPECT_EQ(a.GetSize(), 12);
    EXPECT_EQ(a.GetCode(), TyvCode("PrgI"));
}

// ---- Sizing -----------------------------------------------------------------------------------

TEST(TyvAtomSizing, VariableSizesFollowTheLayoutRule)
{
    struct Case {
        const char* what;
        uint32_t size;
        uint32_t expected;
    };
    const Case cases[] = {
        {"TlIn 0", TyvAtomTalliedInputs::GetCreateSize(0), 12},
        {"TlIn 1", TyvAtomTalliedInputs::GetCreateSize(1), 12},
        {"TlIn 2", TyvAtomTalliedInputs::GetCreateSize(2), 12},
        {"TlIn 3", TyvAtomTalliedInputs::GetCreateSize(3), 16},
        {"TlIn 6", TyvAtomTalliedInputs::GetCreateSize(6), 16},
        {"TlIn 7", TyvAtomTalliedInputs::GetCreateSize(7), 20},
        {"_VMC 0", TyvAtomCapabilitiesVideoMode::GetCreateSize(0), 12},
        {"_VMC 1", TyvAtomCapabilitiesVideoMode::GetCreateSize(1), 25},
        {"_VMC 3", TyvAtomCapabilitiesVideoMode::GetCreateSize(3), 51},
        {"_DVE 0", TyvAtomCapabilitiesDVE::GetCreateSize(0), 12},
        {"_DVE 35", TyvAtomCapabilitiesDVE::GetCreateSize(35), 48},
        {"_pin", TyvAtomCapabilitiesProductInfo::GetCreateSize(), 52},
        {"_top", TyvAtomCapabilitiesTopLevel::GetCreateSize(), 36},
        {"_MvC", TyvAtomCapabilitiesMultiView::GetCreateSize(), 20},
        {"Warn", TyvAtomWarningMessage::GetCreateSize(), 52},
        {"TiRq", TyvAtomTimecodeRequest::GetCreateSize(), 8},
        {"Time", TyvAtomTimecode::GetCreateSize(), 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, c.expected) << c.what;
}

TEST(TyvAtomSizing, InitialiseWritesSizeCodeAndCountAndLeavesPaddingZero)
{
    for (unsigned n : {2u, 7u}) {
        TyvOutgoingAtom<TyvAtomTalliedInputs> out(n);
        ASSERT_TRUE(out.IsValid());
        for (unsigned i = 0; i < n; ++i)
            out->SetAt_tally(i, uint8_t(0xA0 + i));
        EXPECT_EQ(out->GetSize(), out.GetSize());
        EXPECT_EQ(out->GetLen_tally(), n);
        EXPECT_EQ(out->GetPtr_tally(), out->Bytes() + 10);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(out.PrepareForNetwork());
        for (unsigned i = 10 + n; i < out.GetSize(); ++i)
            EXPECT_EQ(p[i], 0) << "pad byte " << i << " of " << n;
    }
}

TEST(TyvAtomSizing, BuilderRefusesWhatTheSizeFieldCannotHold)
{
    // 10 + 65530 bytes does not fit the 16-bit size field.
    TyvOutgoingAtom<TyvAtomTalliedInputs> tooBig(65530u);
    EXPECT_FALSE(tooBig.IsValid());
    EXPECT_EQ(tooBig.PrepareForNetwork(), nullptr);
    // A count wider than its field is refused rather than cut.
    TyvOutgoingAtom<TyvAtomCapabilitiesVideoMode> wide(70000u);
    EXPECT_FALSE(wide.IsValid());
    // Larger than the inline buffer: built on the heap, still cleared.
    TyvOutgoingAtom<TyvAtomTalliedInputs> big(1000u);
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big.GetSize(), 1012);
    for (unsigned i = 0; i < 1000; ++i)
        ASSERT_EQ(big->GetAt_tally(i), 0);
}

// ---- Byte order -------------------------------------------------------------------------------

// Random bytes in every field of every catalogue message (counts kept sane), then network and
// back: the same bytes.
TEST(TyvAtomByteOrder, NetworkThenHostGivesBackTheSameBytesForEveryMessage)
{
    std::mt19937 rng(7);
    size_t count = 0;
    const TyvAtomDesc* const* all = TyvAllAtomDescs(&count);
    ASSERT_GT(count, 30u);
    for (size_t i = 0; i < count; ++i) {
        const TyvAtomDesc& d = *all[i];
        SCOPED_TRACE(d.name);
        uint64_t counts[kTyvMaxArrays] = {};
        for (unsigned a = 0; a < d.arrayCount; ++a)
            counts[a] = 1 + rng() % 9;
        const uint64_t size = TyvCreateSize(d, counts);
        std::vector<uint8_t> buf(size);
        for (auto& b : buf)
            b = uint8_t(rng());
        TyvInitialiseAtom(d, buf.data(), 0, counts);
        const std::vector<uint8_t> host = buf;
        TyvAtomToNetwork(d, buf.data());
        EXPECT_EQ(TyvAtomHeader::NetworkSize(buf.data()), size);
        EXPECT_EQ(TyvAtomHeader::NetworkCode(buf.data()), d.code);
        TyvAtomToHost(d, buf.data());
        EXPECT_EQ(buf, host);
    }
}

TEST(TyvAtomByteOrder, MultiByteFieldsAreBigEndianAndBytesAreNotSwapped)
{
    TyvAtomWarningMessage w{};
    w.Initialise();
    w.SetString_warning_msg("AB");
    w.Set_unknown_48(0xBEEF);
    w.PrepareForNetwork();
    EXPECT_EQ(w.Bytes()[8], 'A');
    EXPECT_EQ(w.Bytes()[9], 'B');
    EXPECT_EQ(w.Bytes()[48], 0xBE);
    EXPECT_EQ(w.Bytes()[49], 0xEF);
    w.PrepareForHost();
    EXPECT_EQ(w.Get_unknown_48(), 0xBEEF);
}

TEST(TyvAtomByteOrder, VideoModeEntriesAreConvertedOneByOne)
{
    TyvOutgoingAtom<TyvAtomCapabilitiesVideoMode> out(2);
    TyvStructCapabilitiesVideoModeEntry* e = out->GetPtr_supported_modes();
    e[1].Set_down_converted_hd_modes(0x11223344);
    uint8_t* p = reinterpret_cast<uint8_t*>(out.PrepareForNetwork());
    // Entry 1 starts at 12 + 13; its second u32 at entry offset 8.
    EXPECT_EQ(p[25 + 8], 0x11);
    EXPECT_EQ(p[25 + 11], 0x44);
    TyvAtomCapabilitiesVideoMode* a = reinterpret_cast<TyvAtomCapabilitiesVideoMode*>(p);
    a->PrepareForHost();
    EXPECT_EQ(a->GetLen_supported_modes(), 2);
    EXPECT_EQ(a->GetPtr_supported_modes()[1].Get_down_converted_hd_modes(), 0x11223344u);
}

TEST(TyvAtomByteOrder, ConversionStopsAtTheSizeFieldWhateverTheCount)
{
    // A host-order TlIn-like _VMC whose count claims more entries than its size holds: only the
    // entries inside the size are touched, nothing past it.
    std::vector<uint8_t> buf(12 + 13 + 13, 0xEE);
    TyvAtomCapabilitiesVideoMode* a = reinterpret_cast<TyvAtomCapabilitiesVideoMode*>(buf.data());
    const uint64_t one = 1;
    TyvInitialiseAtom(a->Desc(), buf.data(), 0, &one);
    TyvStore<uint16_t>(buf.data() + 8, 100); // count lies
    a->PrepareForNetwork();
    for (size_t i = 25; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 0xEE) << i;
}

TEST(TyvAtomByteOrder, AccessorsWorkAtAnyAlignment)
{
    alignas(8) uint8_t storage[64] = {};
    for (size_t shift : {1u, 2u, 3u}) {
        auto* a = reinterpret_cast<TyvAtomCapabilitiesTally*>(storage + shift);
        a->Initialise();
        a->Set_unknown_8(0xCAFEF00D);
        a->PrepareForNetwork();
        EXPECT_EQ(storage[shift + 8], 0xCA);
        a->PrepareForHost();
        EXPECT_EQ(a->Get_unknown_8(), 0xCAFEF00Du);
        EXPECT_EQ(a->GetCode(), TyvCode("_TlC"));
    }
}

// ---- Text fields ------------------------------------------------------------------------------

TEST(TyvAtomText, SetCutsAtTheFieldWidthWithoutTerminator)
{
    uint8_t field[20 + 4] = {};
    std::memset(field + 20, 0x55, 4); // guard bytes after the field
    TyvSetString(field, 20, "ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(field[20], 0x55);

    char big[64];
    std::memset(big, 'x', sizeof big);
    TyvGetString(field, 20, big, sizeof big);
    EXPECT_STREQ(big, "ABCDEFGHIJKLMNOPQRST");

    char small[10];
    std::memset(small, 'x', sizeof small);
    TyvGetString(field, 20, small, sizeof small);
    EXPECT_STREQ(small, "ABCDEFGHI");

    char exact[20];
    TyvGetString(field, 20, exact, sizeof exact); // a full field loses its last byte
    EXPECT_STREQ(exact, "ABCDEFGHIJKLMNOPQRS");
    char one[1] = {'x'};
    TyvGetString(field, 20, one, 1);
    EXPECT_EQ(one[0], 0);
}

TEST(TyvAtomText, ShortTextEndsWithNulAndStopsCopying)
{
    uint8_t field[8];
    std::memset(field, 0x77, sizeof field);
    TyvSetString(field, 8, "Hi");
    EXPECT_EQ(field[0], 'H');
    EXPECT_EQ(field[2], 0);
    EXPECT_EQ(field[3], 0x77); // untouched after the terminator: callers clear the atom
    char out[16];
    TyvGetString(field, 8, out, sizeof out);
    EXPECT_STREQ(out, "Hi");
}

TEST(TyvAtomText, ClassAccessorsUseTheFieldWidth)
{
    TyvAtomCapabilitiesProductInfo pin{};
    pin.Initialise();
    const std::string longName(45, 'n');
    pin.SetString_name(longName.c_str());
    EXPECT_EQ(pin.Get_model(), 0); // offset 48 not overwritten
    char out[64];
    pin.GetString_name(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(40, 'n'));
    EXPECT_EQ(TyvAtomCapabilitiesProductInfo::kWidth_name, 40u);
}

} // namespace
