// A small parser of H.264 NAL units (ITU-T H.264 7.3, E.1): classifies a unit by its type, reads
// the SPS (with the high-profile chroma, bit-depth and scaling fields, both picture order count
// forms and the VUI), the PPS and the start of a slice header, and renders a unit as diagnostic
// text. The readers carry the unit's end: a read past it marks the stream overrun and the parse
// fails instead of reading on. Counts that would overflow a store (cpb_cnt_minus1 above 31,
// num_slice_groups_minus1 above 7, more map units than the store holds) end the parse too.
// Objects refer to the caller's bytes (not copied), are used by one thread and live for one query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vyn {

// Bits most significant first from [data, end); past the end get() yields 0 and sets overrun.
class BitStream {
public:
    BitStream(const unsigned char* data, const unsigned char* end) : mByte(data), mEnd(end) {}
    virtual ~BitStream() = default;

    virtual unsigned get();
    bool overrun() const { return mOverrun; }
    // Bytes from the read position (the current byte included) to the end.
    size_t bytesLeft() const { return mByte < mEnd ? size_t(mEnd - mByte) : 0; }
    // The bits of the current byte not read yet, in their positions (0 when none are left).
    unsigned bitsLeftInByte() const { return mByte < mEnd ? *mByte & (unsigned(mMask) * 2 - 1) : 0; }

protected:
    virtual void nextByte() { ++mByte; }

    const unsigned char* mByte;
    const unsigned char* mEnd;
    unsigned char mMask = 0x80;
    bool mOverrun = false;
};

class ExpGolomb {
public:
    explicit ExpGolomb(BitStream* bits) : mBits(bits) {}
    uint32_t uev();
    int32_t sev();
    // count bits (at most 32), most significant first.
    uint32_t u(unsigned char count);
    bool flag() { return mBits->get() != 0; }
    BitStream* bits() const { return mBits; }

private:
    BitStream* mBits;
};

namespace H264 {

// Skips the emulation-prevention byte of 00 00 03 as it moves onto bytes.
class NALBitStream : public BitStream {
public:
    using BitStream::BitStream;

protected:
    void nextByte() override;

private:
    uint32_t mHistory = 3; // the starting byte never counts as one of the zero bytes
};

class NALUnit {
public:
    NALUnit(unsigned char* data, unsigned length) : mData(data), mLength(length) {}
    virtual ~NALUnit() = default;

    // Null for a unit of one byte or less, a set forbidden-zero bit, or no memory. The caller owns
    // the object; data must outlive it.
    static NALUnit* Get(unsigned char* data, unsigned length);

    // False when the unit ends inside its syntax or a count exceeds its store.
    virtual bool parse() = 0;
    virtual std::string print();

    unsigned unitType() const { return mData[0] & 0x1f; }
    unsigned refIdc() const { return (mData[0] >> 5) & 3; }
    const char* unitTypeStr() const;
    static const char* unitTypeStr(unsigned type);
    static bool more_rbsp_data(BitStream* bits);

    const unsigned char* data() const { return mData; }
    unsigned length() const { return mLength; }

protected:
    unsigned char* mData;
    unsigned mLength;
};

class NALUnitUnimplemented : public NALUnit {
public:
    using NALUnit::NALUnit;
    bool parse() override { return true; }
};

class Slice : public NALUnit {
public:
    enum SliceType : uint32_t { P = 0, B = 1, I = 2, SP = 3, SI = 4 };

    using NALUnit::NALUnit;
    bool parse() override;
    std::string print() override;
    static const char* sliceTypeStr(uint32_t sliceType);

    uint32_t first_mb_in_slice = 0;
    uint32_t slice_type = 0; // 5 to 9: every slice of the picture has that type
};

class SequenceParams : public NALUnit {
public:
    enum { kMaxCpb = 32, kMaxRefFramesInCycle = 256 };

    struct HRDParams {
        uint32_t cpb_cnt_minus1 = 0;
        uint32_t bit_rate_scale = 0;
        uint32_t cpb_size_scale = 0;
        uint32_t bit_rate_value_minus1[kMaxCpb] = {};
        uint32_t cpb_size_value_minus1[kMaxCpb] = {};
        bool cbr_flag[kMaxCpb] = {};
        uint32_t initial_cpb_removal_delay_length_minus1 = 0;
        uint32_t cpb_removal_delay_length_minus1 = 0;
        uint32_t dpb_output_delay_length_minus1 = 0;
        uint32_t time_offset_length = 0;
    };

    using NALUnit::NALUnit;
    bool parse() override;
    std::string print() override;
    static bool parse_hrd_parameters(ExpGolomb* eg, HRDParams* hrd);
    const char* profileStr() const;
    bool highProfile() const;

    uint32_t profile_idc = 0;
    uint32_t constraint_flags = 0;
    uint32_t level_idc = 0;
    uint32_t seq_parameter_set_id = 0;
    uint32_t chroma_format_idc = 1;
    bool separate_colour_plane_flag = false;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    bool qpprime_y_zero_transform_bypass_flag = false;
    bool seq_scaling_matrix_present_flag = false;
    bool seq_scaling_list_present_flag[12] = {};
    uint32_t log2_max_frame_num_minus4 = 0;
    uint32_t pic_order_cnt_type = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    bool delta_pic_order_always_zero_flag = false;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    int32_t offset_for_ref_frame[kMaxRefFramesInCycle] = {};
    uint32_t max_num_ref_frames = 0;
    bool gaps_in_frame_num_value_allowed_flag = false;
    uint32_t pic_width_in_mbs_minus1 = 0;
    uint32_t pic_height_in_map_units_minus1 = 0;
    bool frame_mbs_only_flag = false;
    bool mb_adaptive_frame_field_flag = false;
    bool direct_8x8_inference_flag = false;
    bool frame_cropping_flag = false;
    uint32_t frame_crop_left_offset = 0;
    uint32_t frame_crop_right_offset = 0;
    uint32_t frame_crop_top_offset = 0;
    uint32_t frame_crop_bottom_offset = 0;
    bool vui_parameters_present_flag = false;
    // VUI
    bool aspect_ratio_info_present_flag = false;
    uint8_t aspect_ratio_idc = 0;
    uint16_t sar_width = 0;
    uint16_t sar_height = 0;
    bool overscan_info_present_flag = false;
    bool overscan_appropriate_flag = false;
    bool video_signal_type_present_flag = false;
    uint32_t video_format = 5;
    bool video_full_range_flag = false;
    bool colour_description_present_flag = false;
    uint32_t colour_primaries = 2;
    uint32_t transfer_characteristics = 2;
    uint32_t matrix_coefficients = 2;
    bool chroma_loc_info_present_flag = false;
    uint32_t chroma_sample_loc_type_top_field = 0;
    uint32_t chroma_sample_loc_type_bottom_field = 0;
    bool timing_info_present_flag = false;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
    bool fixed_frame_rate_flag = false;
    bool nal_hrd_parameters_present_flag = false;
    HRDParams nal_hrd;
    bool vcl_hrd_parameters_present_flag = false;
    HRDParams vcl_hrd;
    bool low_delay_hrd_flag = false;
    bool pic_struct_present_flag = false;
    bool bitstream_restriction_flag = false;
    bool motion_vectors_over_pic_boundaries_flag = false;
    uint32_t max_bytes_per_pic_denom = 0;
    uint32_t max_bits_per_mb_denom = 0;
    uint32_t log2_max_mv_length_horizontal = 0;
    uint32_t log2_max_mv_length_vertical = 0;
    uint32_t max_num_reorder_frames = 0;
    uint32_t max_dec_frame_buffering = 0;

private:
    bool parseVui(ExpGolomb& eg);
};

class PictureParams : public NALUnit {
public:
    enum { kMaxSliceGroups = 8, kSliceGroupStore = 1025 };

    using NALUnit::NALUnit;
    bool parse() override;
    std::string print() override;

    uint32_t pic_parameter_set_id = 0;
    uint32_t seq_parameter_set_id = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    uint32_t num_slice_groups_minus1 = 0;
    uint32_t slice_group_map_type = 0;
    // Shared by the map types: run_length_minus1[group]; top_left in 0-6, bottom_right in 7-13;
    // pic_size_in_map_units_minus1 in 0 and the slice_group_id values from 1.
    uint32_t slice_group_data[kSliceGroupStore] = {};
    bool slice_group_change_direction_flag = false;
    uint32_t slice_group_change_rate_minus1 = 0;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred_flag = false;
    uint32_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    int32_t pic_init_qs_minus26 = 0;
    int32_t chroma_qp_index_offset = 0;
    bool deblocking_filter_control_present_flag = false;
    bool constrained_intra_pred_flag = false;
    bool redundant_pic_cnt_present_flag = false;
    bool more_data = false; // the optional tail is present
    bool transform_8x8_mode_flag = false;
    bool pic_scaling_matrix_present_flag = false;
    bool pic_scaling_list_present_flag[8] = {};
    int32_t second_chroma_qp_index_offset = 0;
};

// The slice type of the first unit of a sample of length-prefixed units (lengthSize 1 to 4
// bytes, big-endian); false when that unit is not a slice or does not parse.
bool FirstSliceType(const unsigned char* data, size_t size, unsigned lengthSize, uint32_t* sliceType);

} // namespace H264
} // namespace Vyn
