/*
 * Works in two passes over the kept messages: the first gathers who uses the DVE across all
 * blocks, the second rewrites byte 11 of each flyable key's "KeBP" from that result.
 */
#include "DveUse.h"

#include "SimState.h"

namespace sim {

namespace {

constexpr uint8_t kStyleDve = 3;
constexpr uint8_t kKeyTypeDve = 3;
constexpr uint8_t kMaxBlocks = 8;
constexpr uint8_t kMaxKeyers = 4;

// Looks up by a blank message holding just the key bytes; null when none is kept. Without a keyer,
// byte 9 stays as MakeAtom left it.
Bytes* FindKeyed(SimState& s, const char (&code)[5], size_t size, uint8_t block, int keyer = -1)
{
    Bytes probe = MakeAtom(code, size);
    ByteWriter w(probe);
    w.u8(8, block);
    if (keyer >= 0)
        w.u8(9, uint8_t(keyer));
    return s.Find(probe);
}

bool HoldsDve(SimState& s, uint8_t b, uint8_t k)
{
    Bytes* basic = FindKeyed(s, "KeBP", 28, b, k);
    Bytes* onAir = FindKeyed(s, "KeOn", 12, b, k);
    return basic && onAir && (*onAir)[10] && ((*basic)[10] == kKeyTypeDve || (*basic)[13]);
}

} // namespace

void ReportDveUse(SimState& s, std::vector<Bytes>& out)
{
    bool blockHolds = false;
    bool keyHolds = false;
    for (uint8_t b = 0; b < kMaxBlocks; ++b) {
        Bytes* sel = FindKeyed(s, "TrSS", 16, b);
        Bytes* pos = FindKeyed(s, "TrPs", 16, b);
        // Byte 9's style counts only while "TrPs" shows a running transition; byte 11's counts
        // even at rest.
        if (sel && ((*sel)[11] == kStyleDve || ((*sel)[9] == kStyleDve && pos && (*pos)[9])))
            blockHolds = true;
        for (uint8_t k = 0; k < kMaxKeyers; ++k)
            keyHolds = keyHolds || HoldsDve(s, b, k);
    }
    for (uint8_t b = 0; b < kMaxBlocks; ++b)
        for (uint8_t k = 0; k < kMaxKeyers; ++k) {
            Bytes* basic = FindKeyed(s, "KeBP", 28, b, k);
            // Only keys of a switcher with a DVE: those that can fly.
            if (!basic || !(*basic)[12])
                continue;
            // With one DVE key on air, that key keeps 1 and the other flyable keys get 0; a
            // block's use gives 0 to the holder too.
            const uint8_t can = (blockHolds || (keyHolds && !HoldsDve(s, b, k))) ? 0 : 1;
            if ((*basic)[11] != can) {
                (*basic)[11] = can;
                out.push_back(*basic);
            }
        }
}

} // namespace sim
