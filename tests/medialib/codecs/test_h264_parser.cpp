// The H.264 parser: its edge cases on hand-made units, refusals of truncated units and counts
// beyond the stores, and every SPS, PPS and slice-header field it reads against ffmpeg's
// trace_headers on x264 streams (Baseline, Main, High with MBAFF and HRD, High 4:2:2) and on
// hand-made field-picture units with slice groups and picture order count type 1.
#include "H264Parser.h"
#include "H264TestSupport.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <memory>
#include <set>

using namespace Vyn;
using namespace Vyn::H264;
using h264test::BitWriter;

namespace {

// Hands the result of NALUnit::Get to a unique_ptr, so each test frees its unit by leaving scope.
// A refused unit arrives as an empty pointer, which callers test before use.
std::unique_ptr<NALUnit> get(std::vector<uint8_t>& bytes)
{
    return std::unique_ptr<NALUnit>(NALUnit::Get(bytes.data(), unsigned(bytes.size())));
}

using Fields = std::map<std::string, long long>;

// Turns a parsed SPS into a map from field name to value. The keys must be spelled as in the
// trace, because compareBlock finds a value by its name alone; that is why the gaps flag has a key
// that differs from its member. Values widen to long long, so signed offsets and full 32-bit
// unsigned fields such as time_scale compare without wrapping.
Fields fieldsOf(const SequenceParams& s)
{
    Fields f{
        {"profile_idc", s.profile_idc},
        {"level_idc", s.level_idc},
        {"seq_parameter_set_id", s.seq_parameter_set_id},
        {"chroma_format_idc", s.chroma_format_idc},
        {"separate_colour_plane_flag", s.separate_colour_plane_flag},
        {"bit_depth_luma_minus8", s.bit_depth_luma_minus8},
        {"bit_depth_chroma_minus8", s.bit_depth_chroma_minus8},
        {"qpprime_y_zero_transform_bypass_flag", s.qpprime_y_zero_transform_bypass_flag},
        {"seq_scaling_matrix_present_flag", s.seq_scaling_matrix_present_flag},
        {"log2_max_frame_num_minus4", s.log2_max_frame_num_minus4},
        {"pic_order_cnt_type", s.pic_order_cnt_type},
        {"log2_max_pic_order_cnt_lsb_minus4", s.log2_max_pic_order_cnt_lsb_minus4},
        {"delta_pic_order_always_zero_flag", s.delta_pic_order_always_zero_flag},
        {"offset_for_non_ref_pic", s.offset_for_non_ref_pic},
        {"offset_for_top_to_bottom_field", s.offset_for_top_to_bottom_field},
        {"num_ref_frames_in_pic_order_cnt_cycle", s.num_ref_frames_in_pic_order_cnt_cycle},
        {"max_num_ref_frames", s.max_num_ref_frames},
        {"gaps_in_frame_num_allowed_flag", s.gaps_in_frame_num_value_allowed_flag},
        {"pic_width_in_mbs_minus1", s.pic_width_in_mbs_minus1},
        {"pic_height_in_map_units_minus1", s.pic_height_in_map_units_minus1},
        {"frame_mbs_only_flag", s.frame_mbs_only_flag},
        {"mb_adaptive_frame_field_flag", s.mb_adaptive_frame_field_flag},
        {"direct_8x8_inference_flag", s.direct_8x8_inference_flag},
        {"frame_cropping_flag", s.frame_cropping_flag},
        {"frame_crop_left_offset", s.frame_crop_left_offset},
        {"frame_crop_right_offset", s.frame_crop_right_offset},
        {"frame_crop_top_offset", s.frame_crop_top_offset},
        {"frame_crop_bottom_offset", s.frame_crop_bottom_offset},
        {"vui_parameters_present_flag", s.vui_parameters_present_flag},
        {"aspect_ratio_info_present_flag", s.aspect_ratio_info_present_flag},
        {"aspect_ratio_idc", s.aspect_ratio_idc},
        {"sar_width", s.sar_width},
        {"sar_height", s.sar_height},
        {"overscan_info_present_flag", s.overscan_info_present_flag},
        {"overscan_appropriate_flag", s.overscan_appropriate_flag},
        {"video_signal_type_present_flag", s.video_signal_type_present_flag},
        {"video_format", s.video_format},
        {"video_full_range_flag", s.video_full_range_flag},
        {"colour_description_present_flag", s.colour_description_present_flag},
        {"colour_primaries", s.colour_primaries},
        {"transfer_characteristics", s.transfer_characteristics},
        {"matrix_coefficients", s.matrix_coefficients},
        {"chroma_loc_info_present_flag", s.chroma_loc_info_present_flag},
        {"chroma_sample_loc_type_top_field", s.chroma_sample_loc_type_top_field},
        {"chroma_sample_loc_type_bottom_field", s.chroma_sample_loc_type_bottom_field},
        {"timing_info_present_flag", s.timing_info_present_flag},
        {"num_units_in_tick", s.num_units_in_tick},
        {"time_scale", s.time_scale},
        {"fixed_frame_rate_flag", s.fixed_frame_rate_flag},
        {"nal_hrd_parameters_present_flag", s.nal_hrd_parameters_present_flag},
        {"vcl_hrd_parameters_present_flag", s.vcl_hrd_parameters_present_flag},
        {"low_delay_hrd_flag", s.low_delay_hrd_flag},
        {"pic_struct_present_flag", s.pic_struct_present_flag},
        {"bitstream_restriction_flag", s.bitstream_restriction_flag},
        {"motion_vectors_over_pic_boundaries_flag", s.motion_vectors_over_pic_boundaries_flag},
        {"max_bytes_per_pic_denom", s.max_bytes_per_pic_denom},
        {"max_bits_per_mb_denom", s.max_bits_per_mb_denom},
        {"log2_max_mv_length_horizontal", s.log2_max_mv_length_horizontal},
        {"log2_max_mv_length_vertical", s.log2_max_mv_length_vertical},
        {"max_num_reorder_frames", s.max_num_reorder_frames},
        {"max_dec_frame_buffering", s.max_dec_frame_buffering},
    };
    // All 12 flags are entered whatever the chroma format. Keys that the trace lacks do no harm,
    // since the comparison walks the trace's fields and not this map.
    for (unsigned i = 0; i < 12; ++i)
        f["seq_scaling_list_present_flag[" + std::to_string(i) + "]"] = s.seq_scaling_list_present_flag[i];
    // The count in the SPS bounds the keys: with a cycle of 2 the map gets offset_for_ref_frame[0]
    // and [1], and with 0 it gets none.
    for (unsigned i = 0; i < s.num_ref_frames_in_pic_order_cnt_cycle; ++i)
        f["offset_for_ref_frame[" + std::to_string(i) + "]"] = s.offset_for_ref_frame[i];
    // Both HRD sets use the same field names, so a bare key would let the second overwrite the
    // first. The prefix keeps them apart, and compareBlock puts the same prefix before the names
    // it looks up.
    for (const char* prefix : {"nal:", "vcl:"}) {
        const SequenceParams::HRDParams& h = prefix[0] == 'n' ? s.nal_hrd : s.vcl_hrd;
        const std::string p = prefix;
        f[p + "cpb_cnt_minus1"] = h.cpb_cnt_minus1;
        f[p + "bit_rate_scale"] = h.bit_rate_scale;
        f[p + "cpb_size_scale"] = h.cpb_size_scale;
        // The field holds the count less one, hence <=. The second bound matters because parse()
        // leaves the value it read in cpb_cnt_minus1 even when it refuses it: 32 would otherwise
        // lead to a read at index 32.
        for (unsigned i = 0; i <= h.cpb_cnt_minus1 && i < 32; ++i) {
            const std::string n = "[" + std::to_string(i) + "]";
            f[p + "bit_rate_value_minus1" + n] = h.bit_rate_value_minus1[i];
            f[p + "cpb_size_value_minus1" + n] = h.cpb_size_value_minus1[i];
            f[p + "cbr_flag" + n] = h.cbr_flag[i];
        }
        f[p + "initial_cpb_removal_delay_length_minus1"] = h.initial_cpb_removal_delay_length_minus1;
        f[p + "cpb_removal_delay_length_minus1"] = h.cpb_removal_delay_length_minus1;
        f[p + "dpb_output_delay_length_minus1"] = h.dpb_output_delay_length_minus1;
        f[p + "time_offset_length"] = h.time_offset_length;
    }
    return f;
}

// Does the same for a PPS. The slice group entries need care, because slice_group_data is one
// store whose layout depends on slice_group_map_type.
Fields fieldsOf(const PictureParams& p)
{
    Fields f{
        {"pic_parameter_set_id", p.pic_parameter_set_id},
        {"seq_parameter_set_id", p.seq_parameter_set_id},
        {"entropy_coding_mode_flag", p.entropy_coding_mode_flag},
        {"bottom_field_pic_order_in_frame_present_flag", p.bottom_field_pic_order_in_frame_present_flag},
        {"num_slice_groups_minus1", p.num_slice_groups_minus1},
        {"slice_group_map_type", p.slice_group_map_type},
        {"slice_group_change_direction_flag", p.slice_group_change_direction_flag},
        {"slice_group_change_rate_minus1", p.slice_group_change_rate_minus1},
        {"num_ref_idx_l0_default_active_minus1", p.num_ref_idx_l0_default_active_minus1},
        {"num_ref_idx_l1_default_active_minus1", p.num_ref_idx_l1_default_active_minus1},
        {"weighted_pred_flag", p.weighted_pred_flag},
        {"weighted_bipred_idc", p.weighted_bipred_idc},
        {"pic_init_qp_minus26", p.pic_init_qp_minus26},
        {"pic_init_qs_minus26", p.pic_init_qs_minus26},
        {"chroma_qp_index_offset", p.chroma_qp_index_offset},
        {"deblocking_filter_control_present_flag", p.deblocking_filter_control_present_flag},
        {"constrained_intra_pred_flag", p.constrained_intra_pred_flag},
        {"redundant_pic_cnt_present_flag", p.redundant_pic_cnt_present_flag},
        {"transform_8x8_mode_flag", p.transform_8x8_mode_flag},
        {"pic_scaling_matrix_present_flag", p.pic_scaling_matrix_present_flag},
        {"second_chroma_qp_index_offset", p.second_chroma_qp_index_offset},
    };
    for (unsigned i = 0; i < 8; ++i) {
        const std::string n = "[" + std::to_string(i) + "]";
        f["pic_scaling_list_present_flag" + n] = p.pic_scaling_list_present_flag[i];
        // Type 0 keeps its run lengths from index 0, one for each group.
        if (p.slice_group_map_type == 0)
            f["run_length_minus1" + n] = p.slice_group_data[i];
        // Type 2 splits the store: top_left sits at 0 to 6 and bottom_right at 7 to 13, so the
        // pair for group 1 is at 1 and 8. Seven pairs are enough for eight groups, since the last
        // group takes what the rectangles leave.
        if (p.slice_group_map_type == 2 && i < 7) {
            f["top_left" + n] = p.slice_group_data[i];
            f["bottom_right" + n] = p.slice_group_data[7 + i];
        }
    }
    // Type 6 keeps the map size less one at index 0 and the ids from index 1. A stored 7 therefore
    // means eight ids, at 1 to 8. With a single slice group no map is coded, so the store is left
    // alone.
    if (p.slice_group_map_type == 6 && p.num_slice_groups_minus1 > 0) {
        f["pic_size_in_map_units_minus1"] = p.slice_group_data[0];
        for (unsigned i = 0; i <= p.slice_group_data[0]; ++i)
            f["slice_group_id[" + std::to_string(i) + "]"] = p.slice_group_data[1 + i];
    }
    return f;
}

// The HRD fields without an index. A name missing here would be looked up without its prefix, not
// be found, and drop out of the comparison unnoticed.
const std::set<std::string> kHrdNames = {"cpb_cnt_minus1", "bit_rate_scale", "cpb_size_scale",
                                         "initial_cpb_removal_delay_length_minus1",
                                         "cpb_removal_delay_length_minus1", "dpb_output_delay_length_minus1",
                                         "time_offset_length"};

// Tells whether a trace name belongs to an HRD set and so needs the nal: or vcl: prefix.
bool hrdName(const std::string& n)
{
    // rfind with position 0 can match at the start only, which makes it a prefix test. It covers
    // the indexed names, whose number in brackets varies.
    return kHrdNames.count(n) || n.rfind("bit_rate_value_minus1[", 0) == 0 || n.rfind("cpb_size_value_minus1[", 0) == 0
           || n.rfind("cbr_flag[", 0) == 0;
}

// Every trace field of the block that we parse must hold our value; returns how many were compared.
int compareBlock(const h264test::TraceBlock& block, const Fields& ours, const std::string& where)
{
    int compared = 0;
    // Prefix of the HRD set being read; empty until one of the two presence flags has gone by.
    std::string hrd;
    for (const auto& field : block.fields) {
        std::string name = field.first;
        // The trace lists fields in stream order, and each HRD set follows its own presence flag.
        // Passing a flag therefore selects the set for the HRD names after it. A flag of 0
        // switches too, but then no HRD fields follow before the next flag.
        if (name == "nal_hrd_parameters_present_flag")
            hrd = "nal:";
        else if (name == "vcl_hrd_parameters_present_flag")
            hrd = "vcl:";
        if (hrdName(name))
            name = hrd + name;
        auto it = ours.find(name);
        // Fields we don't parse are passed over. A misspelt key would be passed over as well,
        // which is why callers demand a minimum or exact number of comparisons.
        if (it == ours.end())
            continue;
        // An EXPECT, since the ASSERT macros return without a value and can't be used in a
        // function that returns int. It also lets one run report each differing field of the
        // block.
        EXPECT_EQ(it->second, field.second) << where << ": " << name;
        ++compared;
    }
    return compared;
}

// How many units of each kind were compared. Callers check the counts, because a stream without
// units would otherwise agree with an empty trace.
struct StreamCheck {
    int sps = 0, pps = 0, slices = 0;
};

// Parses every unit of the Annex B file and compares it with the trace of the same file.
StreamCheck checkAgainstTrace(const std::string& path, const std::string& label)
{
    StreamCheck counts;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stream copy leaves the coded units as they are, the trace_headers filter logs their fields
    // to stderr, and the null muxer discards the output. The text to parse is therefore in
    // trace.err.
    const auto trace = movietest::runTool("ffmpeg", {"-hide_banner", "-i", QString::fromStdString(path), "-c", "copy",
                                                     "-bsf:v", "trace_headers", "-f", "null", "-"});
    EXPECT_EQ(trace.exitCode, 0) << trace.why;
    std::vector<h264test::TraceBlock> blocks;
    // Units and blocks are paired by position, so blocks of other kinds, such as SEI, have to go.
    // One left in would shift each later pair.
    for (auto& b : h264test::parseTrace(trace.err))
        if (b.title == "Sequence Parameter Set" || b.title == "Picture Parameter Set" || b.title == "Slice Header")
            blocks.push_back(b);
    auto units = h264test::splitAnnexB(stream);
    // Index of the block that belongs to the next parameter set or slice. It moves on only for
    // units that have a block.
    size_t next = 0;
    for (auto& bytes : units) {
        auto unit = get(bytes);
        if (!unit)
            continue;
        const unsigned type = unit->unitType();
        // The counterpart of the title filter above: 7 is an SPS, 8 a PPS, and 1 to 5 are slice
        // data. Both filters must let the same units through, or the pairing slips.
        if (type != 7 && type != 8 && (type < 1 || type > 5))
            continue;
        EXPECT_TRUE(unit->parse()) << label << " unit " << next;
        // Checked before blocks is indexed. The failure has to be recorded here, because after the
        // break next equals blocks.size() and the final comparison would pass.
        if (next >= blocks.size()) {
            ADD_FAILURE() << label << ": more units than trace blocks";
            break;
        }
        // The increment comes before the label is built, so messages count blocks from 1.
        const auto& block = blocks[next++];
        const std::string where = label + " block " + std::to_string(next) + " " + block.title;
        // The class that the factory chose decides which fields are compared, and the title check
        // confirms that the trace saw the same kind of unit. A title mismatch points to a slipped
        // pairing rather than a misread field.
        if (auto* s = dynamic_cast<SequenceParams*>(unit.get())) {
            EXPECT_EQ(block.title, "Sequence Parameter Set");
            // The floors of 20 here and 15 for a PPS guard against keys that no longer match the
            // trace's names. They are minimums because the number of coded fields depends on the
            // stream's flags.
            EXPECT_GE(compareBlock(block, fieldsOf(*s), where), 20);
            ++counts.sps;
        } else if (auto* p = dynamic_cast<PictureParams*>(unit.get())) {
            EXPECT_EQ(block.title, "Picture Parameter Set");
            EXPECT_GE(compareBlock(block, fieldsOf(*p), where), 15);
            ++counts.pps;
        } else if (auto* sl = dynamic_cast<Slice*>(unit.get())) {
            EXPECT_EQ(block.title, "Slice Header");
            // Both fields are present in each slice header, so the count must be exactly 2.
            // slice_type is compared as coded, from 0 to 9, without folding 5 to 9 onto 0 to 4.
            EXPECT_EQ(compareBlock(block, {{"first_mb_in_slice", sl->first_mb_in_slice}, {"slice_type", sl->slice_type}},
                                   where),
                      2);
            ++counts.slices;
        }
    }
    // Catches the opposite case, where the trace has blocks left after the last unit.
    EXPECT_EQ(next, blocks.size()) << label;
    return counts;
}

} // namespace

TEST(H264BitReaders, ExpGolombCodesAndTheirEnd)
{
    // 0x20 is 0010 0000: two zeros, the 1, then two suffix bits 00, which gives 2^2 - 1 + 0 = 3.
    const uint8_t three[] = {0x20};
    BitStream a(three, three + 1);
    EXPECT_EQ(ExpGolomb(&a).uev(), 3u);
    const uint8_t minusOne[] = {0x60}; // 011
    // 011 is code number 2. The signed mapping turns odd numbers positive and even ones negative,
    // so 1 becomes 1 and 2 becomes -1.
    BitStream b(minusOne, minusOne + 1);
    EXPECT_EQ(ExpGolomb(&b).sev(), -1);
    // Forty zero bits hold no closing 1. uev() then answers 0xFFFFFFFF without having left the
    // five bytes, so overrun() stays false and the value alone shows the bad code. sev() gives 0
    // on the same bytes.
    const uint8_t zeros[5] = {0, 0, 0, 0, 0};
    BitStream c(zeros, zeros + 5);
    EXPECT_EQ(ExpGolomb(&c).uev(), 0xFFFFFFFFu);
    EXPECT_FALSE(c.overrun());
    BitStream d(zeros, zeros + 5);
    EXPECT_EQ(ExpGolomb(&d).sev(), 0);
    // Past the end the reader yields zeros and says so.
    BitStream e(three, three + 1);
    ExpGolomb eg(&e);
    EXPECT_EQ(eg.u(8), 0x20u);
    // Eight bits use up the single byte exactly. Reaching the end is not yet an overrun; reading
    // one bit more is.
    EXPECT_FALSE(e.overrun());
    EXPECT_EQ(eg.u(1), 0u);
    EXPECT_TRUE(e.overrun());
}

TEST(H264NALUnits, FactoryRefusesShortAndForbiddenUnits)
{
    // A header byte with no payload. Two bytes are the least that the factory accepts in these
    // tests.
    std::vector<uint8_t> one{0x65};
    EXPECT_EQ(get(one), nullptr);
    // 0x85 is 1000 0101: the type bits say 5, but the top bit, which must be zero, is set.
    std::vector<uint8_t> forbidden{0x85, 0x88};
    EXPECT_EQ(get(forbidden), nullptr);
    // 0x06 is type 6. A kind without a parser of its own still yields a unit: parse() succeeds,
    // and print() dumps the bytes, header included.
    std::vector<uint8_t> sei{0x06, 0x05, 0x01, 0xff};
    auto unit = get(sei);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(dynamic_cast<NALUnitUnimplemented*>(unit.get()), nullptr);
    EXPECT_TRUE(unit->parse());
    EXPECT_EQ(unit->print(),
              "NAL Class: Supplemental enhancement information (SEI), data: 0x06 0x05 0x01 0xff \n");
    EXPECT_STREQ(NALUnit::unitTypeStr(13u), "Sequence parameter set extension *");
    EXPECT_STREQ(NALUnit::unitTypeStr(17u), "Reserved");
    EXPECT_STREQ(NALUnit::unitTypeStr(27u), "Unspecified");
}

TEST(H264NALUnits, SliceTypesAndTheirText)
{
    // 0xC0 starts with 1 1, two codes of value 0: first_mb_in_slice 0 and slice_type 0, which is
    // P.
    std::vector<uint8_t> p{0x41, 0xC0};
    auto slice = get(p);
    ASSERT_TRUE(slice && slice->parse());
    EXPECT_EQ(static_cast<Slice*>(slice.get())->slice_type, 0u);
    EXPECT_EQ(slice->print(), "NAL Class: Coded slice of a non-IDR picture\nslice_type: P\n");
    // 0x88 is 1 0001000: first_mb_in_slice 0, then three zeros, the 1 and the suffix 000, so
    // slice_type is 2^3 - 1 + 0 = 7. The field keeps the 7, while the text folds it to I, since 7
    // - 5 = 2.
    std::vector<uint8_t> i{0x65, 0x88, 0x80};
    auto idr = get(i);
    ASSERT_TRUE(idr && idr->parse());
    EXPECT_EQ(static_cast<Slice*>(idr.get())->slice_type, 7u);
    EXPECT_EQ(idr->print(), "NAL Class: Coded slice of an IDR picture\nslice_type: I\n");
    // A slice header cut inside its slice type.
    std::vector<uint8_t> cut{0x41, 0x80};
    auto truncated = get(cut);
    ASSERT_NE(truncated, nullptr);
    EXPECT_FALSE(truncated->parse());

    // The first length-prefixed unit of a sample.
    std::vector<uint8_t> sample{0, 0, 0, 3, 0x65, 0x88, 0x80, 0, 0, 0, 2, 0x41, 0xC0};
    // A value that no slice type can have, so a call that returned true without storing a result
    // would show.
    uint32_t type = 99;
    EXPECT_TRUE(FirstSliceType(sample.data(), sample.size(), 4, &type));
    EXPECT_EQ(type, 7u);
    // The length claims 9 bytes where 2 remain, so the call must fail rather than read on.
    std::vector<uint8_t> longer{0, 0, 0, 9, 0x65, 0x88};
    EXPECT_FALSE(FirstSliceType(longer.data(), longer.size(), 4, &type));
    // A well-formed sample whose one unit is an SPS, so there is no slice type to give.
    std::vector<uint8_t> sps{0, 0, 0, 2, 0x67, 0x42};
    EXPECT_FALSE(FirstSliceType(sps.data(), sps.size(), 4, &type));
}

TEST(H264NALUnits, SequenceParamsSkipEmulationPreventionAndPrintProfile)
{
    // seq_parameter_set_id 0 ... read through 00 00 03 01: the 03 is skipped.
    BitWriter w;
    w.ue(0); // sps id
    w.ue(0); // log2_max_frame_num_minus4
    w.ue(2); // pic_order_cnt_type
    w.u(7, 0); // pads the first payload byte: 1 010 011 then zeros
    // Profile, constraint flags and level are plain bytes after the header. Profile 66 has no
    // chroma or scaling fields, so seq_parameter_set_id comes next.
    std::vector<uint8_t> bytes{0x67, 66, 0xC0, 30};
    // The bits 1 1 011 000 make this byte 0xD8. Its last three zeros already belong to the code of
    // max_num_ref_frames.
    bytes.push_back(w.bytes()[0]);
    for (uint8_t b : {0x00, 0x00, 0x03, 0x01})
        bytes.push_back(b);
    SequenceParams sps(bytes.data(), unsigned(bytes.size()));
    // The result is not checked. With the 03 dropped, max_num_ref_frames has 3 + 23 = 26 leading
    // zeros and its 1 is the last bit of the unit, so its suffix is missing. The fields tested
    // below are read before that point.
    sps.parse();
    EXPECT_EQ(sps.pic_order_cnt_type, 2u);
    EXPECT_EQ(sps.profile_idc, 66u);
    // 00 00 01 after the first byte: max_num_ref_frames holds 23 zero bits, then the 1.
    NALBitStream raw(bytes.data() + 4, bytes.data() + bytes.size());
    ExpGolomb eg(&raw);
    EXPECT_EQ(eg.u(8), bytes[4]);
    EXPECT_EQ(eg.u(24), 0x000001u);
    EXPECT_FALSE(raw.overrun());
    // The starting byte never counts as one of the two zeros.
    const uint8_t start[] = {0x00, 0x00, 0x03};
    // Here the first byte is itself zero. As it isn't counted, just one zero has been seen when 03
    // arrives, so 03 stays data and the 24 bits read 3.
    NALBitStream atStart(start, start + 3);
    EXPECT_EQ(ExpGolomb(&atStart).u(24), 3u);
    EXPECT_TRUE(sps.print().find("Profile: Baseline Profile 30, pic_order_cnt_type: 2\n") != std::string::npos);
    // The field is set by hand to reach the text for a value outside 0 to 2; print() works from
    // the fields as they stand.
    sps.pic_order_cnt_type = 3;
    EXPECT_TRUE(sps.print().find("pic_order_cnt_type: 3 INVALID\n") != std::string::npos);
}

TEST(H264NALUnits, RefusesCountsBeyondTheStoresAndTruncatedUnits)
{
    // An SPS with an HRD of 33 CPBs.
    BitWriter s;
    // An SPS of 11 x 9 macroblocks, as small as the fields allow before the VUI: the ten lengths
    // and flags lead straight to it.
    s.ue(0); s.ue(0); s.ue(2); s.ue(1); s.flag(false); s.ue(10); s.ue(8); s.flag(true); s.flag(true); s.flag(false);
    s.flag(true); // vui
    // Aspect ratio, overscan, video signal type, chroma location and timing are all absent, so the
    // NAL HRD flag comes next.
    s.flag(false); s.flag(false); s.flag(false); s.flag(false); s.flag(false);
    s.flag(true); // nal hrd
    // Coded less one, so 32 asks for 33 entries, one more than the HRD arrays are indexed for.
    s.ue(32);
    s.u(8, 0);
    s.trailing();
    auto spsBytes = s.unit(0x67);
    // The writer holds the bits from seq_parameter_set_id on. The three fixed bytes go between the
    // header and those bits, after unit() has put the header in front.
    spsBytes.insert(spsBytes.begin() + 1, {66, 0, 30});
    SequenceParams sps(spsBytes.data(), unsigned(spsBytes.size()));
    EXPECT_FALSE(sps.parse());
    // The refused count stays in the field, so code that walks a set after a failed parse must
    // bound its own loop.
    EXPECT_EQ(sps.nal_hrd.cpb_cnt_minus1, 32u);

    // Nine slice groups.
    BitWriter g;
    // num_slice_groups_minus1 is 8, which means nine groups where eight is the most allowed.
    g.ue(0); g.ue(0); g.flag(false); g.flag(false); g.ue(8); g.ue(0);
    g.trailing();
    auto groups = g.unit(0x68);
    PictureParams nine(groups.data(), unsigned(groups.size()));
    EXPECT_FALSE(nine.parse());

    // Map type 6 with 2001 map units stops there; later fields keep their values.
    BitWriter m;
    // Two groups of type 6, and a map size coded as 2000, which means 2001 ids.
    m.ue(3); m.ue(1); m.flag(true); m.flag(false); m.ue(1); m.ue(6); m.ue(2000);
    for (int i = 0; i < 40; ++i)
        m.flag(true);
    m.trailing();
    auto map = m.unit(0x68);
    PictureParams pps(map.data(), unsigned(map.size()));
    // Set before parsing to show whether the field is written. Had the parser gone on into the set
    // bits, it would have read the code 1, which is 0, and the 5 would be lost. It also shows that
    // parse() doesn't clear fields first.
    pps.pic_init_qp_minus26 = 5;
    EXPECT_FALSE(pps.parse());
    EXPECT_EQ(pps.pic_parameter_set_id, 3u);
    EXPECT_EQ(pps.slice_group_map_type, 6u);
    EXPECT_EQ(pps.pic_init_qp_minus26, 5);
    EXPECT_EQ(pps.num_ref_idx_l0_default_active_minus1, 0u);

    // Every cut of a full PPS before its last element fails.
    BitWriter f;
    f.ue(1); f.ue(0); f.flag(true); f.flag(false); f.ue(0); f.ue(2); f.ue(0); f.flag(true); f.u(2, 1);
    f.se(-3); f.se(0); f.se(-2); f.flag(true); f.flag(false); f.flag(false);
    // The optional tail of a PPS: transform_8x8_mode_flag, no scaling matrix, then the second
    // chroma offset. Finding it is what sets more_data.
    f.flag(true); f.flag(false); f.se(-2);
    f.trailing();
    auto full = f.unit(0x68);
    PictureParams whole(full.data(), unsigned(full.size()));
    ASSERT_TRUE(whole.parse());
    EXPECT_TRUE(whole.more_data);
    EXPECT_EQ(whole.second_chroma_qp_index_offset, -2);
    EXPECT_EQ(whole.print(),
              "NAL Class: Picture parameter set, data: " + [&] {
                  // Builds the expected dump from the same bytes, two lowercase hex digits each
                  // with a blank after them, so the text follows the unit if its fields change.
                  std::string s;
                  char b[8];
                  for (uint8_t c : full) {
                      snprintf(b, sizeof b, "0x%02x ", c);
                      s += b;
                  }
                  return s;
              }() + "\npic_parameter_set_id: 1, seq_parameter_set_id: 0, pic_init_qp_minus26: -3, pic_init_qs_minus26: 0, second_chroma_qp_index_offset: -2\n");
    // Starts at 2 bytes, header and one payload byte, and ends two bytes short of the full unit.
    for (size_t n = 2; n + 1 < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        PictureParams part(cut.data(), unsigned(cut.size()));
        const bool parsed = part.parse();
        // A cut may still parse, since a set bit at its end can pass for the stop bit. What must
        // not happen is that it reports the tail with its value of -2.
        if (parsed)
            EXPECT_FALSE(part.more_data && part.second_chroma_qp_index_offset == -2) << n;
    }
}

// Gives each test a directory of its own for its streams, which goes away with the fixture.
class H264Streams : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to an invalid
    // path.
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }

    // Encodes a generated picture to a raw H.264 file and returns its path. At 25 frames a second,
    // 0.4 seconds make 10 frames. The path is returned even if the encoder fails, with the failure
    // already recorded. An ffmpeg with the codec named in codecArgs must be available.
    std::string encode(const std::string& name, const QStringList& codecArgs)
    {
        const std::string path = mDir.path().toStdString() + "/" + name + ".h264";
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=0.4"};
        args << codecArgs << "-f" << "h264" << QString::fromStdString(path);
        const auto r = movietest::runTool("ffmpeg", args);
        EXPECT_EQ(r.exitCode, 0) << r.why;
        return path;
    }

    QTemporaryDir mDir;
};

TEST_F(H264Streams, X264UnitsEqualTheTraceOfTheSameUnits)
{
    struct Case {
        const char* name;
        QStringList args;
    };
    // Each case brings in syntax the others lack: interlaced=1 the MBAFF flag, nal-hrd and the
    // colour options the HRD and VUI fields, cqm=jvt the scaling matrix flags, high422 another
    // chroma format, and slices=3 a first_mb_in_slice other than 0.
    const Case cases[] = {
        {"baseline", {"-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p"}},
        {"main", {"-c:v", "libx264", "-profile:v", "main", "-pix_fmt", "yuv420p", "-bf", "2"}},
        {"high_mbaff_hrd",
         {"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-x264-params",
          "interlaced=1:nal-hrd=vbr:bitrate=400:vbv-maxrate=500:vbv-bufsize=800:colorprim=bt709:transfer=bt709:"
          "colormatrix=bt709:sar=16/15:overscan=show:chromaloc=1"}},
        {"high_cqm", {"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-x264-params", "cqm=jvt"}},
        {"high422", {"-c:v", "libx264", "-profile:v", "high422", "-pix_fmt", "yuv422p"}},
        {"slices", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-x264-params", "slices=3:keyint=3"}},
    };
    for (const Case& c : cases) {
        const StreamCheck n = checkAgainstTrace(encode(c.name, c.args), c.name);
        // Lower bounds, since an encoder may repeat its parameter sets. Ten frames with at least
        // one slice each give the 10.
        EXPECT_GE(n.sps, 1) << c.name;
        EXPECT_GE(n.pps, 1) << c.name;
        EXPECT_GE(n.slices, 10) << c.name;
    }
}

TEST_F(H264Streams, HandMadeFieldPicturesWithSliceGroupsEqualTheTrace)
{
    // PAFF: frame_mbs_only_flag 0 without MBAFF, picture order count type 1, a VUI with a video
    // signal type and both HRD sets; a PPS of three slice groups with explicit ids; two field slices.
    BitWriter s;
    s.ue(0); // sps id
    s.ue(0); // log2_max_frame_num_minus4
    s.ue(1); // pic_order_cnt_type
    // delta_pic_order_always_zero_flag 0, the offsets -2 and 1, then a cycle of two entries, 2 and
    // -3. The signs exercise the signed codes.
    s.flag(false); s.se(-2); s.se(1); s.ue(2); s.se(2); s.se(-3);
    s.ue(1); s.flag(false); // refs, gaps
    s.ue(3); s.ue(1); // 4 x 2 map units (4 x 4 macroblocks per frame)
    s.flag(false); s.flag(false); // frame_mbs_only, mbaff
    s.flag(true); s.flag(false); // direct 8x8, cropping
    s.flag(true); // vui
    // aspect_ratio_idc 255 is the extended value, the one after which sar_width and sar_height are
    // coded; here 10 and 11.
    s.flag(true); s.u(8, 255); s.u(16, 10); s.u(16, 11);
    s.flag(false);
    s.flag(true); s.u(3, 2); s.flag(false); s.flag(true); s.u(8, 6); s.u(8, 6); s.u(8, 6);
    s.flag(false);
    s.flag(true); s.u(32, 1001); s.u(32, 60000); s.flag(true);
    // Writes the NAL set and then the VCL set, each behind its own presence flag. ue(1) means two
    // CPBs, each with a rate, a size and a cbr_flag, followed by the four length fields of 5 bits.
    for (int set = 0; set < 2; ++set) {
        s.flag(true);
        s.ue(1); s.u(4, 1); s.u(4, 3);
        s.ue(100); s.ue(200); s.flag(false); s.ue(300); s.ue(400); s.flag(true);
        s.u(5, 23); s.u(5, 23); s.u(5, 23); s.u(5, 24);
    }
    // low_delay_hrd_flag is coded only if at least one HRD set is present, so it depends on the
    // loop above.
    s.flag(true); // low delay
    s.flag(false); s.flag(false);
    s.trailing();
    auto sps = s.unit(0x67);
    sps.insert(sps.begin() + 1, {66, 0xC0, 21});

    // The slices use PPS 0; PPS 1 carries the slice groups (FFmpeg's decoder, which probes the
    // stream, does not take slice groups; its trace does).
    BitWriter p0;
    p0.ue(0); p0.ue(0); p0.flag(false); p0.flag(true); p0.ue(0);
    p0.ue(0); p0.ue(0); p0.flag(false); p0.u(2, 0); p0.se(-4); p0.se(3); p0.se(5);
    p0.flag(true); p0.flag(false); p0.flag(false);
    p0.trailing();
    auto pps0 = p0.unit(0x68);

    BitWriter p;
    p.ue(1); p.ue(0); p.flag(false); p.flag(true);
    p.ue(2); p.ue(6); p.ue(7); // three groups over 8 map units
    // Three groups need 2 bits for an id. The eight ids are 0 1 2 0 1 2 0 1, one for each of the 4
    // x 2 map units in the SPS.
    for (int i = 0; i < 8; ++i)
        p.u(2, uint64_t(i % 3));
    p.ue(0); p.ue(0); p.flag(false); p.u(2, 0); p.se(0); p.se(0); p.se(0);
    p.flag(true); p.flag(false); p.flag(false);
    p.trailing();
    auto pps = p.unit(0x68);

    // Parameter sets come before the slices that refer to them. The SPS must stay first, since
    // units[0] is parsed as one below.
    std::vector<std::vector<uint8_t>> units{sps, pps0, pps};
    for (int field = 0; field < 2; ++field) {
        BitWriter sl;
        sl.ue(0); sl.ue(7); sl.ue(0); // first mb, I (all), pps
        // Four bits, because log2_max_frame_num_minus4 is 0 in the SPS; another value there needs
        // another width here.
        sl.u(4, 0); // frame_num
        // Present because frame_mbs_only_flag is 0. The first pass writes the top field, the
        // second the bottom field.
        sl.flag(true); sl.flag(field == 1); // field_pic_flag, bottom_field_flag
        sl.ue(0); // idr_pic_id
        // pic_order_cnt_type 1 without always-zero: delta_pic_order_cnt[0] only (bottom field order absent... present)
        sl.se(0); sl.se(0);
        sl.flag(false); sl.flag(false); // dec_ref_pic_marking
        sl.se(0); // slice_qp_delta
        sl.ue(1); // disable_deblocking_filter_idc
        sl.ue(0); // slice_group_change_cycle absent for type 6; mb data follows
        sl.u(16, 0xffff);
        sl.trailing();
        units.push_back(sl.unit(0x65));
    }
    std::vector<uint8_t> stream;
    for (auto& u : units) {
        // Each unit gets a four-byte start code, by which both ffmpeg and splitAnnexB find its
        // beginning.
        stream.insert(stream.end(), {0, 0, 0, 1});
        stream.insert(stream.end(), u.begin(), u.end());
    }
    const std::string path = mDir.path().toStdString() + "/paff.h264";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ffmpeg opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));

    // Checks two fields directly first, so a misread SPS shows here without the trace. The second
    // offset also proves that a negative value survives in the array.
    SequenceParams parsed(units[0].data(), unsigned(units[0].size()));
    ASSERT_TRUE(parsed.parse());
    EXPECT_FALSE(parsed.frame_mbs_only_flag);
    EXPECT_EQ(parsed.offset_for_ref_frame[1], -3);
    const StreamCheck n = checkAgainstTrace(path, "paff");
    // Exact counts are possible because the stream holds just the five units built above.
    EXPECT_EQ(n.sps, 1);
    EXPECT_EQ(n.pps, 2);
    EXPECT_EQ(n.slices, 2);
}
