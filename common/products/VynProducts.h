// The product table of the IXOR switcher family: model numbers, product codes, model classes,
// bulk pacing rows and USB product ids. Read by the API library, the simulated switcher and the
// control program. The values are ours, chosen once; never renumber a row.
//
// Model numbers (byte 48 of the product information message) run from 1 to 23:
//
//   model  code    model name               classes
//   -----  ------  -----------------------  -----------------------------------------------
//    1     'IXs1'  IXOR Studio 1            big-endian
//    2     'IXs2'  IXOR Studio 2            big-endian
//    3     'IXs4'  IXOR Studio 4            big-endian
//    4     'IXp1'  IXOR Production 1
//    5     'IXp2'  IXOR Production 2
//    6     'IXp4'  IXOR Production 4
//    7     'IXt1'  IXOR Television 1        (no class; the simulator's plain topology)
//    8     'IXt2'  IXOR Television 2
//    9     'IXc1'  IXOR Constellation 1     display clock
//   10     'IXc2'  IXOR Constellation 2     display clock
//   11     'IXc4'  IXOR Constellation 4     display clock
//   12     'IXb1'  IXOR Broadcast 1
//   13     'IXb2'  IXOR Broadcast 2
//   14     'IXm1'  IXOR Mini                recording, fixed windows
//   15     'IXm2'  IXOR Mini Pro            recording, fixed windows
//   16     'IXm3'  IXOR Mini Pro ISO        recording, ISO recording, fixed windows
//   17     'IXe1'  IXOR Extreme             recording, ISO recording
//   18     'IXe2'  IXOR Extreme ISO         recording, ISO recording
//   19     'IXe4'  IXOR Extreme ISO 4K      recording, ISO recording, versioned
//   20     'IXr1'  IXOR Rack 1
//   21     'IXr2'  IXOR Rack 2
//   22     'IXr4'  IXOR Rack 4
//   23     'IXr8'  IXOR Rack 8
//
// Recording models have a recorder and a streamer; ISO-recording models can record every input
// separately; the versioned model reports its software version during the initial state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VynProducts {

constexpr uint32_t FourCC(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

struct Product {
    uint8_t model;       // model number of the product information message
    uint32_t code;       // four-character product code (GetProductId)
    const char* name;    // product name the switcher reports
};

constexpr uint8_t kFirstModel = 1;
constexpr uint8_t kLastModel = 23;

constexpr Product kProducts[23] = {
    {1, FourCC("IXs1"), "IXOR Studio 1"},
    {2, FourCC("IXs2"), "IXOR Studio 2"},
    {3, FourCC("IXs4"), "IXOR Studio 4"},
    {4, FourCC("IXp1"), "IXOR Production 1"},
    {5, FourCC("IXp2"), "IXOR Production 2"},
    {6, FourCC("IXp4"), "IXOR Production 4"},
    {7, FourCC("IXt1"), "IXOR Television 1"},
    {8, FourCC("IXt2"), "IXOR Television 2"},
    {9, FourCC("IXc1"), "IXOR Constellation 1"},
    {10, FourCC("IXc2"), "IXOR Constellation 2"},
    {11, FourCC("IXc4"), "IXOR Constellation 4"},
    {12, FourCC("IXb1"), "IXOR Broadcast 1"},
    {13, FourCC("IXb2"), "IXOR Broadcast 2"},
    {14, FourCC("IXm1"), "IXOR Mini"},
    {15, FourCC("IXm2"), "IXOR Mini Pro"},
    {16, FourCC("IXm3"), "IXOR Mini Pro ISO"},
    {17, FourCC("IXe1"), "IXOR Extreme"},
    {18, FourCC("IXe2"), "IXOR Extreme ISO"},
    {19, FourCC("IXe4"), "IXOR Extreme ISO 4K"},
    {20, FourCC("IXr1"), "IXOR Rack 1"},
    {21, FourCC("IXr2"), "IXOR Rack 2"},
    {22, FourCC("IXr4"), "IXOR Rack 4"},
    {23, FourCC("IXr8"), "IXOR Rack 8"},
};

// Model classes.
constexpr uint8_t kRecordingModels[6] = {14, 15, 16, 17, 18, 19};
constexpr uint8_t kISORecordingModels[4] = {16, 17, 18, 19};
constexpr uint8_t kVersionedModel = 19;
constexpr uint8_t kDisplayClockModels[3] = {9, 10, 11};
constexpr uint8_t kBigEndianModels[3] = {1, 2, 3};
// Models whose multiviews draw VU meters at a fixed opacity (no opacity control).
constexpr uint8_t kFixedVuOpacityModels[9] = {1, 2, 3, 4, 5, 6, 12, 13, 20};
// Models whose upstream DVE keys draw borders without bevels (no bevel style or bevel controls).
constexpr uint8_t kNoBorderBevelModels[11] = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16};
// Models whose multiview windows are fixed (not routable): the status windows and the inputs'
// names instead of source menus.
constexpr uint8_t kFixedWindowModels[3] = {14, 15, 16};
// A model in no class at all (the simulator's minimal topology).
constexpr uint8_t kPlainModel = 7;

template <size_t N> constexpr bool Contains(const uint8_t (&list)[N], uint8_t model)
{
    for (size_t i = 0; i < N; ++i)
        if (list[i] == model)
            return true;
    return false;
}

constexpr bool IsRecordingModel(uint8_t model) { return Contains(kRecordingModels, model); }
constexpr bool IsISORecordingModel(uint8_t model) { return Contains(kISORecordingModels, model); }
constexpr bool IsVersionedModel(uint8_t model) { return model == kVersionedModel; }
constexpr bool IsDisplayClockModel(uint8_t model) { return Contains(kDisplayClockModels, model); }
constexpr bool IsBigEndianModel(uint8_t model) { return Contains(kBigEndianModels, model); }
constexpr bool IsFixedVuOpacityModel(uint8_t model) { return Contains(kFixedVuOpacityModels, model); }

constexpr bool IsNoBorderBevelModel(uint8_t model) { return Contains(kNoBorderBevelModels, model); }
constexpr bool IsFixedWindowModel(uint8_t model) { return Contains(kFixedWindowModels, model); }

// The product of a model number, or null outside 1-23.
constexpr const Product* ProductForModel(uint8_t model)
{
    return (model >= kFirstModel && model <= kLastModel) ? &kProducts[model - kFirstModel] : nullptr;
}

// Whether the product with this code has no VU opacity control (false for unknown codes).
constexpr bool IsFixedVuOpacityProduct(uint32_t productCode)
{
    for (const Product& p : kProducts)
        if (p.code == productCode)
            return IsFixedVuOpacityModel(p.model);
    return false;
}

// Whether the product with this code has no border bevels (false for unknown codes).
constexpr bool IsNoBorderBevelProduct(uint32_t productCode)
{
    for (const Product& p : kProducts)
        if (p.code == productCode)
            return IsNoBorderBevelModel(p.model);
    return false;
}

// Whether the product with this code has fixed multiview windows (false for unknown codes).
constexpr bool IsFixedWindowProduct(uint32_t productCode)
{
    for (const Product& p : kProducts)
        if (p.code == productCode)
            return IsFixedWindowModel(p.model);
    return false;
}

// Profiles: the interchangeable pair, two variants of one model whose profiles restore onto each
// other without a product warning (a video mode restore restarts the switcher), and the longer
// name shown for the second of them.
constexpr uint32_t kInterchangeablePair[2] = {FourCC("IXe1"), FourCC("IXe2")};
constexpr const char* kInterchangeableDisplayName = "IXOR Extreme ISO (Extreme family)";

constexpr bool IsInterchangeablePair(uint32_t a, uint32_t b)
{
    return (a == kInterchangeablePair[0] && b == kInterchangeablePair[1]) ||
           (a == kInterchangeablePair[1] && b == kInterchangeablePair[0]);
}

// Profiles also read the first product's earlier name; the name it reports is written.
constexpr uint32_t kRenamedProduct = FourCC("IXs1");
constexpr const char* kRenamedProductOldName = "IXOR Studio";

// Bulk pacing: minimum free send window and minimum receive health (percent) before file-transfer
// data may leave over the network session, by product code. Products not listed use the defaults.
struct PacingRow {
    uint32_t productCode;
    uint8_t minFreeWindowPercent;
    uint8_t minReceiveHealthPercent;
};

constexpr uint8_t kDefaultMinFreeWindowPercent = 61;
constexpr uint8_t kDefaultMinReceiveHealthPercent = 70;

constexpr PacingRow kPacingRows[17] = {
    {FourCC("IXe4"), 30, 70},
    {FourCC("IXe1"), 41, 70},
    {FourCC("IXe2"), 41, 70},
    {FourCC("IXm3"), 41, 70},
    {FourCC("IXs1"), 20, 20},
    {FourCC("IXs2"), 20, 20},
    {FourCC("IXs4"), 20, 20},
    {FourCC("IXp1"), 20, 20},
    {FourCC("IXp2"), 20, 20},
    {FourCC("IXp4"), 20, 20},
    {FourCC("IXt2"), 20, 20},
    {FourCC("IXc1"), 20, 20},
    {FourCC("IXc2"), 20, 20},
    {FourCC("IXc4"), 20, 20},
    {FourCC("IXb1"), 20, 20},
    {FourCC("IXb2"), 20, 20},
    {FourCC("IXm1"), 20, 20},
};

// The pacing thresholds of a product code (the defaults when it has no row).
inline PacingRow PacingForProduct(uint32_t productCode)
{
    for (const PacingRow& row : kPacingRows)
        if (row.productCode == productCode)
            return row;
    return PacingRow{productCode, kDefaultMinFreeWindowPercent, kDefaultMinReceiveHealthPercent};
}

// USB: the maker's vendor id and the product ids of the switchers that carry the tunnel.
constexpr uint16_t kUSBVendorId = 0x3A7C;
constexpr uint16_t kUSBProducts[11] = {0x5101, 0x5102, 0x5103, 0x5104, 0x5105, 0x5106,
                                       0x5107, 0x5108, 0x5109, 0x510A, 0x510B};

} // namespace VynProducts
