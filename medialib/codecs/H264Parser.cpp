/*
 * Reads H.264 NAL units bit by bit and fills the fields of slice headers, sequence parameter sets
 * and picture parameter sets. NALUnit::Get picks the class from the header byte, and the caller
 * then runs parse, which pulls values through an ExpGolomb reader laid over a bit stream. Fields
 * have no markers between them, so each one must be read in exact order and width, even when its
 * value is not needed, or everything after it shifts. Reading past the end yields zeros and sets
 * an overrun flag, which the parsers test at chosen points instead of after each read.
 * FirstSliceType runs the whole path for the first unit of a length-prefixed sample.
 */
#include "H264Parser.h"

#include <cstdio>
#include <new>

namespace Vyn {

// Returns the next bit, most significant first. At the end of the data it returns 0 and sets
// mOverrun, so a 0 alone does not prove that a bit was there; callers have to ask overrun().
unsigned BitStream::get()
{
    if (mByte >= mEnd) {
        mOverrun = true;
        return 0;
    }
    const unsigned bit = (*mByte & mMask) ? 1 : 0;
    mMask >>= 1;
    // The mask has run through all eight bits. The step goes through nextByte because NALBitStream
    // has its own version, which leaves out escape bytes.
    if (!mMask) {
        mMask = 0x80;
        nextByte();
    }
    return bit;
}

// Unsigned Exp-Golomb: n zero bits, a 1, then n suffix bits give 2^n - 1 + suffix. The bits 00101
// have n = 2 and suffix 01, so the result is 3 + 1 = 4. The result 0xFFFFFFFF marks failure and
// cannot be a decoded value, since 31 zeros, the longest accepted prefix, reach at most
// 0xFFFFFFFE.
uint32_t ExpGolomb::uev()
{
    if (mBits->get())
        return 0;
    unsigned zeros = 1;
    while (!mBits->get()) {
        // Past the end get() keeps returning 0, so this test ends the search for the 1 bit at
        // once.
        if (mBits->overrun())
            return 0xFFFFFFFFu;
        if (++zeros == 32)
            return 0xFFFFFFFFu;
    }
    const uint64_t suffix = u(static_cast<unsigned char>(zeros));
    return uint32_t((uint64_t(1) << zeros) - 1 + suffix);
}

// Maps the unsigned codes 1, 2, 3, 4 to 1, -1, 2, -2. A failed uev() comes back as 0, the same as
// a genuine zero, so the failure is not visible in the result.
int32_t ExpGolomb::sev()
{
    const uint32_t k = uev();
    if (k == 0xFFFFFFFFu)
        return 0;
    if (k & 1)
        return int32_t((uint64_t(k) + 1) / 2);
    return -int32_t(k / 2);
}

// Reads a fixed-width number, first bit most significant. Counts above 32 are cut to 32, and a
// count of 0 consumes nothing and gives 0.
uint32_t ExpGolomb::u(unsigned char count)
{
    if (count > 32)
        count = 32;
    uint32_t v = 0;
    for (unsigned i = 0; i < count; ++i)
        v = (v << 1) | mBits->get();
    return v;
}

namespace H264 {

// Steps to the next payload byte and drops the 03 that an encoder inserts after two zero bytes.
// For 00 00 03 01 the reader delivers 00 00 01.
void NALBitStream::nextByte()
{
    ++mByte;
    if (mByte >= mEnd)
        return;
    mHistory = (mHistory << 8) | *mByte;
    // The 03 stays in the history although it is skipped, so zeros before it are not counted
    // together with zeros after it. In 00 00 03 00 00 03 both 03 bytes are recognised. If the 03
    // is the last byte, mByte lands on mEnd and the next read reports an overrun.
    if ((mHistory & 0xFFFFFF) == 0x000003) {
        ++mByte;
        if (mByte < mEnd)
            mHistory = (mHistory << 8) | *mByte;
    }
}

// Creates the unit object for the type in the low five bits of the first byte, without parsing it.
// The caller owns the result and must delete it. Null means no data, a unit with nothing after its
// header byte, a set top bit (which the standard requires to be zero), or failed allocation.
NALUnit* NALUnit::Get(unsigned char* data, unsigned length)
{
    if (!data || length <= 1 || (data[0] & 0x80))
        return nullptr;
    const unsigned type = data[0] & 0x1f;
    if (type >= 1 && type <= 5)
        return new (std::nothrow) Slice(data, length);
    if (type == 7)
        return new (std::nothrow) SequenceParams(data, length);
    if (type == 8)
        return new (std::nothrow) PictureParams(data, length);
    return new (std::nothrow) NALUnitUnimplemented(data, length);
}

const char* NALUnit::unitTypeStr(unsigned type)
{
    switch (type) {
    case 0: return "Unspecified";
    case 1: return "Coded slice of a non-IDR picture";
    case 2: return "Coded slice data partition A";
    case 3: return "Coded slice data partition B";
    case 4: return "Coded slice data partition C";
    case 5: return "Coded slice of an IDR picture";
    case 6: return "Supplemental enhancement information (SEI)";
    case 7: return "Sequence parameter set";
    case 8: return "Picture parameter set";
    case 9: return "Access unit delimiter";
    case 10: return "End of sequence";
    case 11: return "End of stream";
    case 12: return "Filler data";
    case 13: return "Sequence parameter set extension *";
    case 19: return "Coded slice of an auxiliary coded picture without partitioning *";
    default: return (type >= 14 && type <= 23) ? "Reserved" : "Unspecified";
    }
}

const char* NALUnit::unitTypeStr() const { return unitTypeStr(unitType()); }

std::string NALUnit::print()
{
    std::string s = "NAL Class: ";
    s += unitTypeStr();
    const unsigned type = unitType();
    // Slices are left out of the hex dump; the other types list all their bytes, header included.
    if (type < 1 || type > 5) {
        s += ", data: ";
        char b[8];
        for (unsigned i = 0; i < mLength; ++i) {
            std::snprintf(b, sizeof b, "0x%02x ", mData[i]);
            s += b;
        }
    }
    s += "\n";
    return s;
}

// Tells whether syntax elements remain before the trailing bits, without consuming anything. The
// payload ends with a 1 bit followed by zeros, so in the last byte a single set bit is just that
// stop bit. Unread bits 1000 give 8 & 7 = 0, no more data; 0110 gives 6 & 5 = 4, more data.
bool NALUnit::more_rbsp_data(BitStream* bits)
{
    const size_t left = bits->bytesLeft();
    if (left > 1)
        return true;
    if (left == 0)
        return false;
    const unsigned rest = bits->bitsLeftInByte();
    return (rest & (rest - 1)) != 0;
}

const char* Slice::sliceTypeStr(uint32_t sliceType)
{
    static const char* const kNames[5] = {"P", "B", "I", "SP", "SI"};
    // Types 5 to 9 repeat 0 to 4 with the added promise that all slices of the picture share the
    // type, so 7 prints as I.
    return kNames[sliceType % 5];
}

// Reads just the first two header fields, starting behind the NAL header byte. first_mb_in_slice
// is needed only to reach slice_type. A failed uev() gives a slice_type far above 9 and is
// rejected by the same range test.
bool Slice::parse()
{
    BitStream bits(mData + 1, mData + mLength);
    ExpGolomb eg(&bits);
    first_mb_in_slice = eg.uev();
    slice_type = eg.uev();
    return !bits.overrun() && slice_type <= 9;
}

std::string Slice::print()
{
    return NALUnit::print() + "slice_type: " + sliceTypeStr(slice_type) + "\n";
}

namespace {

// Consumes one scaling_list() of 7.3.2.1.1.1.
void skipScalingList(ExpGolomb& eg, unsigned size)
{
    int lastScale = 8, nextScale = 8;
    for (unsigned j = 0; j < size; ++j) {
        // Once nextScale becomes 0 the list carries no further deltas and the remaining entries
        // repeat lastScale. A first delta of -8 gives (8 - 8 + 256) % 256 = 0, so nothing more is
        // read for that list.
        if (nextScale != 0) {
            const int delta = eg.sev();
            nextScale = (lastScale + delta + 256) % 256;
        }
        lastScale = nextScale == 0 ? lastScale : nextScale;
        if (eg.bits()->overrun())
            return;
    }
}

} // namespace

// Profiles whose sequence parameter set carries the chroma format, bit depth and scaling matrix
// fields. A profile missing here would have those bits read as the fields that follow them.
bool SequenceParams::highProfile() const
{
    switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

bool SequenceParams::parse_hrd_parameters(ExpGolomb* eg, HRDParams* hrd)
{
    hrd->cpb_cnt_minus1 = eg->uev();
    // The count is stored minus one and the loop below runs to it inclusively, so it has to stay
    // under kMaxCpb to keep the arrays in bounds. The failure value of uev() is refused here too.
    if (hrd->cpb_cnt_minus1 >= kMaxCpb)
        return false;
    hrd->bit_rate_scale = eg->u(4);
    hrd->cpb_size_scale = eg->u(4);
    for (uint32_t i = 0; i <= hrd->cpb_cnt_minus1; ++i) {
        hrd->bit_rate_value_minus1[i] = eg->uev();
        hrd->cpb_size_value_minus1[i] = eg->uev();
        hrd->cbr_flag[i] = eg->flag();
    }
    hrd->initial_cpb_removal_delay_length_minus1 = eg->u(5);
    hrd->cpb_removal_delay_length_minus1 = eg->u(5);
    hrd->dpb_output_delay_length_minus1 = eg->u(5);
    hrd->time_offset_length = eg->u(5);
    return !eg->bits()->overrun();
}

bool SequenceParams::parse()
{
    // The header byte and three fixed bytes are read directly, before the bit reader and its
    // overrun check exist.
    if (mLength < 4)
        return false;
    profile_idc = mData[1];
    constraint_flags = mData[2];
    level_idc = mData[3];
    NALBitStream bits(mData + 4, mData + mLength);
    ExpGolomb eg(&bits);
    seq_parameter_set_id = eg.uev();
    if (highProfile()) {
        chroma_format_idc = eg.uev();
        if (chroma_format_idc > 3)
            return false;
        if (chroma_format_idc == 3)
            separate_colour_plane_flag = eg.flag();
        bit_depth_luma_minus8 = eg.uev();
        bit_depth_chroma_minus8 = eg.uev();
        qpprime_y_zero_transform_bypass_flag = eg.flag();
        seq_scaling_matrix_present_flag = eg.flag();
        if (seq_scaling_matrix_present_flag) {
            // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64. Only 4:4:4
            // (chroma_format_idc 3) has six 8x8 lists, hence 12 instead of 8.
            const unsigned lists = chroma_format_idc != 3 ? 8 : 12;
            for (unsigned i = 0; i < lists; ++i) {
                seq_scaling_list_present_flag[i] = eg.flag();
                if (seq_scaling_list_present_flag[i])
                    skipScalingList(eg, i < 6 ? 16 : 64);
                if (bits.overrun())
                    return false;
            }
        }
    }
    log2_max_frame_num_minus4 = eg.uev();
    pic_order_cnt_type = eg.uev();
    if (pic_order_cnt_type == 0) {
        log2_max_pic_order_cnt_lsb_minus4 = eg.uev();
    } else if (pic_order_cnt_type == 1) {
        delta_pic_order_always_zero_flag = eg.flag();
        offset_for_non_ref_pic = eg.sev();
        offset_for_top_to_bottom_field = eg.sev();
        num_ref_frames_in_pic_order_cnt_cycle = eg.uev();
        // Bounds the count before it drives writes into offset_for_ref_frame.
        if (num_ref_frames_in_pic_order_cnt_cycle >= kMaxRefFramesInCycle)
            return false;
        for (uint32_t i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; ++i)
            offset_for_ref_frame[i] = eg.sev();
    }
    max_num_ref_frames = eg.uev();
    gaps_in_frame_num_value_allowed_flag = eg.flag();
    pic_width_in_mbs_minus1 = eg.uev();
    pic_height_in_map_units_minus1 = eg.uev();
    frame_mbs_only_flag = eg.flag();
    if (!frame_mbs_only_flag)
        mb_adaptive_frame_field_flag = eg.flag();
    direct_8x8_inference_flag = eg.flag();
    frame_cropping_flag = eg.flag();
    if (frame_cropping_flag) {
        frame_crop_left_offset = eg.uev();
        frame_crop_right_offset = eg.uev();
        frame_crop_top_offset = eg.uev();
        frame_crop_bottom_offset = eg.uev();
    }
    vui_parameters_present_flag = eg.flag();
    // This test must come before the VUI flag is trusted: in truncated data the flag reads as 0,
    // and the next test would report success.
    if (bits.overrun())
        return false;
    if (!vui_parameters_present_flag)
        return true;
    return parseVui(eg) && !bits.overrun();
}

// Reads the optional usability information in stream order. It returns false only for a bad HRD
// block; running out of data is left to the caller's overrun check.
bool SequenceParams::parseVui(ExpGolomb& eg)
{
    aspect_ratio_info_present_flag = eg.flag();
    if (aspect_ratio_info_present_flag) {
        aspect_ratio_idc = uint8_t(eg.u(8));
        // 255 means that the sample aspect ratio is written out explicitly instead of chosen from
        // the standard's table.
        if (aspect_ratio_idc == 255) {
            sar_width = uint16_t(eg.u(16));
            sar_height = uint16_t(eg.u(16));
        }
    }
    overscan_info_present_flag = eg.flag();
    if (overscan_info_present_flag)
        overscan_appropriate_flag = eg.flag();
    video_signal_type_present_flag = eg.flag();
    if (video_signal_type_present_flag) {
        video_format = eg.u(3);
        video_full_range_flag = eg.flag();
        colour_description_present_flag = eg.flag();
        if (colour_description_present_flag) {
            colour_primaries = eg.u(8);
            transfer_characteristics = eg.u(8);
            matrix_coefficients = eg.u(8);
        }
    }
    chroma_loc_info_present_flag = eg.flag();
    if (chroma_loc_info_present_flag) {
        chroma_sample_loc_type_top_field = eg.uev();
        chroma_sample_loc_type_bottom_field = eg.uev();
    }
    timing_info_present_flag = eg.flag();
    if (timing_info_present_flag) {
        num_units_in_tick = eg.u(32);
        time_scale = eg.u(32);
        fixed_frame_rate_flag = eg.flag();
    }
    nal_hrd_parameters_present_flag = eg.flag();
    if (nal_hrd_parameters_present_flag && !parse_hrd_parameters(&eg, &nal_hrd))
        return false;
    vcl_hrd_parameters_present_flag = eg.flag();
    if (vcl_hrd_parameters_present_flag && !parse_hrd_parameters(&eg, &vcl_hrd))
        return false;
    // One flag serves both HRD blocks, so it is read once if either is present.
    if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag)
        low_delay_hrd_flag = eg.flag();
    pic_struct_present_flag = eg.flag();
    bitstream_restriction_flag = eg.flag();
    if (bitstream_restriction_flag) {
        motion_vectors_over_pic_boundaries_flag = eg.flag();
        max_bytes_per_pic_denom = eg.uev();
        max_bits_per_mb_denom = eg.uev();
        log2_max_mv_length_horizontal = eg.uev();
        log2_max_mv_length_vertical = eg.uev();
        max_num_reorder_frames = eg.uev();
        max_dec_frame_buffering = eg.uev();
    }
    return true;
}

const char* SequenceParams::profileStr() const
{
    switch (profile_idc) {
    case 66: return "Baseline Profile";
    case 77: return "Main Profile";
    case 88: return "Extended Profile";
    case 100: return "High Profile";
    case 110: return "High 10 Profile";
    case 122: return "High 4:2:2 Profile";
    case 144: return "High 4:4:4 Profile";
    default: return "Unknown Profile";
    }
}

std::string SequenceParams::print()
{
    char b[160];
    // level_idc is printed as stored, which is ten times the level number in the usual case: 41
    // stands for level 4.1.
    std::snprintf(b, sizeof b, "Profile: %s %d, pic_order_cnt_type: %d%s\n", profileStr(), int(level_idc),
                  int(pic_order_cnt_type), pic_order_cnt_type > 2 ? " INVALID" : "");
    return NALUnit::print() + b;
}

bool PictureParams::parse()
{
    NALBitStream bits(mData + 1, mData + mLength);
    ExpGolomb eg(&bits);
    pic_parameter_set_id = eg.uev();
    seq_parameter_set_id = eg.uev();
    entropy_coding_mode_flag = eg.flag();
    bottom_field_pic_order_in_frame_present_flag = eg.flag();
    num_slice_groups_minus1 = eg.uev();
    // Besides refusing unsupported counts, this keeps the loops below within slice_group_data.
    if (num_slice_groups_minus1 >= kMaxSliceGroups)
        return false;
    if (num_slice_groups_minus1 > 0) {
        slice_group_map_type = eg.uev();
        switch (slice_group_map_type) {
        case 0:
            for (uint32_t i = 0; i <= num_slice_groups_minus1; ++i)
                slice_group_data[i] = eg.uev();
            break;
        case 2:
            // One rectangle per group except the last, which takes the macroblocks left over. The
            // first corners are stored from index 0, the second corners from index 7.
            for (uint32_t i = 0; i < num_slice_groups_minus1; ++i) {
                slice_group_data[i] = eg.uev();
                slice_group_data[7 + i] = eg.uev();
            }
            break;
        case 3:
        case 4:
        case 5:
            slice_group_change_direction_flag = eg.flag();
            slice_group_change_rate_minus1 = eg.uev();
            break;
        case 6: {
            const uint32_t units = eg.uev();
            // The ids follow in 1 .. units + 1 of the store.
            if (units >= kSliceGroupStore - 1)
                return false;
            slice_group_data[0] = units;
            unsigned width = 0;
            // Smallest width that can hold any group id, which is Ceil(Log2(groups)). Three groups
            // give 1 << 2 = 4 >= 3, so each id takes 2 bits.
            while ((1u << width) < num_slice_groups_minus1 + 1)
                ++width;
            for (uint32_t i = 0; i <= units; ++i)
                slice_group_data[1 + i] = eg.u(static_cast<unsigned char>(width));
            break;
        }
        default:
            break;
        }
    }
    num_ref_idx_l0_default_active_minus1 = eg.uev();
    num_ref_idx_l1_default_active_minus1 = eg.uev();
    weighted_pred_flag = eg.flag();
    weighted_bipred_idc = eg.u(2);
    pic_init_qp_minus26 = eg.sev();
    pic_init_qs_minus26 = eg.sev();
    chroma_qp_index_offset = eg.sev();
    deblocking_filter_control_present_flag = eg.flag();
    constrained_intra_pred_flag = eg.flag();
    redundant_pic_cnt_present_flag = eg.flag();
    if (bits.overrun())
        return false;
    // The fields from here on are optional and have no presence flag, so only the reader's
    // position shows whether they exist. The question has to be asked exactly at this point. The
    // answer is kept because print shows the second chroma offset only if it was read.
    more_data = more_rbsp_data(&bits);
    if (!more_data)
        return true;
    transform_8x8_mode_flag = eg.flag();
    pic_scaling_matrix_present_flag = eg.flag();
    if (pic_scaling_matrix_present_flag) {
        const unsigned lists = 6 + 2 * (transform_8x8_mode_flag ? 1 : 0);
        for (unsigned i = 0; i < lists; ++i) {
            pic_scaling_list_present_flag[i] = eg.flag();
            if (pic_scaling_list_present_flag[i])
                skipScalingList(eg, i < 6 ? 16 : 64);
        }
    }
    second_chroma_qp_index_offset = eg.sev();
    return !bits.overrun();
}

std::string PictureParams::print()
{
    char b[256];
    int n = std::snprintf(b, sizeof b, "pic_parameter_set_id: %d%s, seq_parameter_set_id: %d%s", int(pic_parameter_set_id),
                          pic_parameter_set_id >= 256 ? " INVALID " : "", int(seq_parameter_set_id),
                          seq_parameter_set_id >= 32 ? " INVALID" : "");
    // n is the offset for the next append. With the longest numbers the whole text stays near 220
    // characters; if the texts grow, b must grow too, because n beyond sizeof b would make the
    // unsigned subtraction wrap.
    n += std::snprintf(b + n, sizeof b - size_t(n), ", pic_init_qp_minus26: %d%s, pic_init_qs_minus26: %d%s",
                       pic_init_qp_minus26, pic_init_qp_minus26 > 25 ? " INVALID" : "", pic_init_qs_minus26,
                       (pic_init_qs_minus26 < -26 || pic_init_qs_minus26 > 25) ? " INVALID" : "");
    if (more_data)
        std::snprintf(b + n, sizeof b - size_t(n), ", second_chroma_qp_index_offset: %d%s",
                      second_chroma_qp_index_offset,
                      (second_chroma_qp_index_offset < -12 || second_chroma_qp_index_offset > 12) ? " INVALID" : "");
    return NALUnit::print() + b + "\n";
}

// Gives the slice type, 0 to 9 as coded, of the unit at the start of a length-prefixed sample. The
// result is false if that unit is not a slice or does not parse, and *sliceType is then left
// untouched. sliceType may be null when only the check is wanted.
bool FirstSliceType(const unsigned char* data, size_t size, unsigned lengthSize, uint32_t* sliceType)
{
    if (!data || lengthSize < 1 || lengthSize > 4 || size < lengthSize)
        return false;
    uint64_t length = 0;
    // The length prefix is big-endian: 00 00 01 02 gives 258.
    for (unsigned i = 0; i < lengthSize; ++i)
        length = (length << 8) | data[i];
    // size - lengthSize cannot wrap, because sizes below lengthSize were turned away above.
    if (length > size - lengthSize || length > 0xFFFFFFFFu)
        return false;
    NALUnit* unit = NALUnit::Get(const_cast<unsigned char*>(data + lengthSize), unsigned(length));
    if (!unit)
        return false;
    bool ok = false;
    if (auto* slice = dynamic_cast<Slice*>(unit)) {
        ok = slice->parse();
        if (ok && sliceType)
            *sliceType = slice->slice_type;
    }
    delete unit;
    return ok;
}

} // namespace H264
} // namespace Vyn
