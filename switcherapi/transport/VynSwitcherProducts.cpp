#include "VynSwitcherProducts.h"

namespace {

constexpr uint32_t Product(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8)
           | uint32_t(uint8_t(s[3]));
}

struct PacingRow {
    uint32_t productId;
    VynBulkPacing pacing;
};

// Product codes of the switchers with their own bulk pacing.
constexpr PacingRow kBulkPacing[] = {
    {Product("vx01"), {30, 70}},
    {Product("vx02"), {41, 70}},
    {Product("vx03"), {41, 70}},
    {Product("vx04"), {41, 70}},
    {Product("vx05"), {20, 20}},
    {Product("vx06"), {20, 20}},
    {Product("vx07"), {20, 20}},
    {Product("vx08"), {20, 20}},
    {Product("vx09"), {20, 20}},
    {Product("vx10"), {20, 20}},
    {Product("vx11"), {20, 20}},
    {Product("vx12"), {20, 20}},
    {Product("vx13"), {20, 20}},
    {Product("vx14"), {20, 20}},
    {Product("vx15"), {20, 20}},
    {Product("vx16"), {20, 20}},
    {Product("vx17"), {20, 20}},
};

constexpr VynBulkPacing kDefaultPacing = {61, 70};

} // namespace

const std::vector<uint16_t>& kUSBProducts()
{
    static const std::vector<uint16_t> ids = {0xBE49, 0xBE4A, 0xBE4B, 0xBE4C, 0xBE4D, 0xBE4E,
                                              0xBE4F, 0xBE50, 0xBE51, 0xBE52, 0xBE53};
    return ids;
}

VynBulkPacing VynBulkPacingForProduct(uint32_t productId)
{
    for (const PacingRow& row : kBulkPacing) {
        if (row.productId == productId)
            return row.pacing;
    }
    return kDefaultPacing;
}
