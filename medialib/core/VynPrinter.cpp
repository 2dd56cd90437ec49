/*
 * Turns driver codes, fixed-point shorts, string lists and bundle paths into texts for printing.
 * Mode and PixelFormat search constant tables and hand a code without an entry to Unknown, which
 * formats it. Texts that have to be built take their space from GetPerThreadBuffer, which sets up
 * the calling thread's buffer and offset on first use; table texts are constants and need no
 * space. Callers must not free a returned pointer, and a built text ends with its thread at the
 * latest. When no space can be had, the building printers return a constant text or, in
 * BundleName, a part of the caller's path.
 */
#include "VynPrinter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vyn {
namespace Util {

// The extern declarations in the header give these const pointers external linkage; without them
// they would be local to this translation unit.
const char* const kUnknownString = "Unknown";
const char* const kMemoryErrorString = "<memory error>";

namespace {

// One key holds the thread's text buffer, the other its write offset. Both are valid only after
// sUtilPrinterOnce has run, so GetPerThreadBuffer calls it before touching either.
pthread_key_t sPerThreadBufferKey;
pthread_key_t sPerThreadBufferOffsetKey;
Core::Once sUtilPrinterOnce(&InitPerThreadBuffers);

// Packs four characters into a code, the first in the highest byte: "2vuy" gives 0x32767579. The
// array reference accepts only literals of exactly four characters plus the NUL, and the uint8_t
// casts keep a negative char from spreading its sign into the higher bytes.
constexpr uint32_t fcc(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

// The text pointer is handed out to callers as it is, so it must point to something that lives as
// long as the program, such as a string literal.
struct Name {
    uint32_t code;
    const char* text;
};

// Letter case and blanks belong to a code: "Hp50" and "hp50" are different modes, and "pal " needs
// its trailing blank to fill four characters.
const Name kModes[] = {
    {fcc("23p#"), "vynMode3DHD1080p2398"}, {fcc("23ps"), "vynModeHD1080p2398"},
    {fcc("24p#"), "vynMode3DHD1080p24"},   {fcc("24ps"), "vynModeHD1080p24"},
    {fcc("2d23"), "vynMode2kDCI2398"},     {fcc("2d24"), "vynMode2kDCI24"},
    {fcc("2d25"), "vynMode2kDCI25"},       {fcc("2d29"), "vynMode2kDCI2997"},
    {fcc("2d30"), "vynMode2kDCI30"},       {fcc("2d47"), "vynMode2kDCI4795"},
    {fcc("2d48"), "vynMode2kDCI48"},       {fcc("2d50"), "vynMode2kDCI50"},
    {fcc("2d59"), "vynMode2kDCI5994"},     {fcc("2d60"), "vynMode2kDCI60"},
    {fcc("2d95"), "vynMode2kDCI9590"},     {fcc("2d96"), "vynMode2kDCI96"},
    {fcc("2d10"), "vynMode2kDCI100"},      {fcc("2d11"), "vynMode2kDCI11988"},
    {fcc("2d12"), "vynMode2kDCI120"},      {fcc("2k23"), "vynMode2k2398"},
    {fcc("2k24"), "vynMode2k24"},          {fcc("2k25"), "vynMode2k25"},
    {fcc("4d23"), "vynMode4kDCI2398"},     {fcc("4d24"), "vynMode4kDCI24"},
    {fcc("4d25"), "vynMode4kDCI25"},       {fcc("4d29"), "vynMode4kDCI2997"},
    {fcc("4d30"), "vynMode4kDCI30"},       {fcc("4d47"), "vynMode4kDCI4795"},
    {fcc("4d48"), "vynMode4kDCI48"},       {fcc("4d50"), "vynMode4kDCI50"},
    {fcc("4d59"), "vynMode4kDCI5994"},     {fcc("4d60"), "vynMode4kDCI60"},
    {fcc("4d95"), "vynMode4kDCI9590"},     {fcc("4d96"), "vynMode4kDCI96"},
    {fcc("4d10"), "vynMode4kDCI100"},      {fcc("4d11"), "vynMode4kDCI11988"},
    {fcc("4d12"), "vynMode4kDCI120"},      {fcc("4k23"), "vynMode4K2160p2398"},
    {fcc("4k24"), "vynMode4K2160p24"},     {fcc("4k25"), "vynMode4K2160p25"},
    {fcc("4k29"), "vynMode4K2160p2997"},   {fcc("4k30"), "vynMode4K2160p30"},
    {fcc("4k50"), "vynMode4K2160p50"},     {fcc("4k59"), "vynMode4K2160p5994"},
    {fcc("4k60"), "vynMode4K2160p60"},     {fcc("4k10"), "vynMode4K2160p100"},
    {fcc("4k11"), "vynMode4K2160p11988"},  {fcc("4k12"), "vynMode4K2160p120"},
    {fcc("8d23"), "vynMode8kDCI2398"},     {fcc("8d24"), "vynMode8kDCI24"},
    {fcc("8d25"), "vynMode8kDCI25"},       {fcc("8d29"), "vynMode8kDCI2997"},
    {fcc("8d30"), "vynMode8kDCI30"},       {fcc("8d50"), "vynMode8kDCI50"},
    {fcc("8d59"), "vynMode8kDCI5994"},     {fcc("8d60"), "vynMode8kDCI60"},
    {fcc("8k23"), "vynMode8K4320p2398"},   {fcc("8k24"), "vynMode8K4320p24"},
    {fcc("8k25"), "vynMode8K4320p25"},     {fcc("8k29"), "vynMode8K4320p2997"},
    {fcc("8k30"), "vynMode8K4320p30"},     {fcc("8k50"), "vynMode8K4320p50"},
    {fcc("8k59"), "vynMode8K4320p5994"},   {fcc("8k60"), "vynMode8K4320p60"},
    {fcc("H23d"), "vynModeHD1080p2398Pulldown"}, {fcc("Hi50"), "vynModeHD1080i50"},
    {fcc("Hi59"), "vynModeHD1080i5994"},   {fcc("Hi60"), "vynModeHD1080i6000"},
    {fcc("Hp25"), "vynModeHD1080p25"},     {fcc("Hp29"), "vynModeHD1080p2997"},
    {fcc("Hp30"), "vynModeHD1080p30"},     {fcc("Hp50"), "vynModeHD1080p50"},
    {fcc("Hp59"), "vynModeHD1080p5994"},   {fcc("Hp60"), "vynModeHD1080p6000"},
    {fcc("Hp10"), "vynModeHD1080p100"},    {fcc("Hp11"), "vynModeHD1080p11988"},
    {fcc("Hp12"), "vynModeHD1080p120"},    {fcc("hp50"), "vynModeHD720p50"},
    {fcc("hp59"), "vynModeHD720p5994"},    {fcc("hp60"), "vynModeHD720p60"},
    {fcc("nt23"), "vynModeNTSC2398"},      {fcc("ntsc"), "vynModeNTSC"},
    {fcc("ntsp"), "vynModeNTSCp"},         {fcc("pal "), "vynModePAL"},
    {fcc("palp"), "vynModePALp"},          {fcc("rw12"), "vynModeRAW1112p24"},
    {fcc("rw24"), "vynModeRAW1366p24"},
};

// The first entry is the plain number 32, not a packed text. Several codes may share one name, but
// a code listed twice would only ever yield its first entry.
const Name kPixelFormats[] = {
    {32, "vynFormat8BitARGB"},
    {fcc("2vuy"), "vynFormat8BitYUV"},     {fcc("2Vuy"), "2Vuy"},
    {fcc("v210"), "vynFormat10BitYUV"},    {fcc("BGRA"), "vynFormat8BitBGRA"},
    {fcc("RGBA"), "vynFormat8BitRGBA"},    {fcc("r210"), "vynFormat10BitRGB"},
    {fcc("R10b"), "vynFormat10BitRGBX"},   {fcc("R10l"), "vynFormat10BitRGBXLE"},
    {fcc("R10B"), "vynFormat10BitRGBX_FULL"}, {fcc("R10L"), "vynFormat10BitRGBXLE_FULL"},
    {fcc("R12B"), "vynFormat12BitRGB"},    {fcc("R12L"), "vynFormat12BitRGBLE"},
    {fcc("xy10"), "vynFormat10BitXYZ"},    {fcc("r12p"), "vynFormat12BitRAW"},
    {fcc("ap4h"), "vynFormatProRes4444"},  {fcc("ap4x"), "vynFormatProRes4444XQ"},
    {fcc("apch"), "vynFormatProResHQ"},    {fcc("apcn"), "vynFormatProRes"},
    {fcc("apcs"), "vynFormatProResLT"},    {fcc("apc0"), "vynFormatProResProxy"},
    {fcc("hev1"), "vynFormatH265"},        {fcc("AVdn"), "vynFormatDNxHD"},
    {fcc("AVdh"), "vynFormatDNxHR"},       {fcc("dv1n"), "DVCPRO100 NTSC"},
    {fcc("dv1p"), "DVCPRO100 PAL"},        {fcc("dv5n"), "DVCPRO50 NTSC"},
    {fcc("dv5p"), "DVCPRO50 PAL"},         {fcc("dvc "), "DV NTSC"},
    {fcc("dvsd"), "DV NTSC"},              {fcc("dvcp"), "DV PAL"},
    {fcc("dvpp"), "DV PAL"},               {fcc("pvsd"), "DV PAL"},
    {fcc("dvh5"), "DVCPROHD 1080i50"},     {fcc("dvh6"), "DVCPROHD 1080i59.94"},
    {fcc("dvhp"), "DVCPROHD 720p59.94"},   {fcc("dvhq"), "DVCPROHD 720p50"},
    {fcc("jpeg"), "JPEG"},
};

// Scans from the front and returns the first match, so the tables need no sorting. Null tells the
// caller to fall back to Unknown.
const char* lookup(const Name* table, size_t n, long code)
{
    for (size_t i = 0; i < n; ++i)
        if (long(table[i].code) == code)
            return table[i].text;
    return nullptr;
}

// Keeps the low byte as it is, so callers shift the byte they want down first.
char printable(unsigned v) { return char(v & 0xFF); }

} // namespace

// To be run through sUtilPrinterOnce only: a second direct run would replace the keys, and threads
// would lose sight of the buffers stored under the old ones. Registering free as destructor
// releases both blocks when a thread ends.
void InitPerThreadBuffers()
{
    int e = pthread_key_create(&sPerThreadBufferKey, &free);
    if (e != 0)
        std::fprintf(stderr, "pthread_key_create returned %d\n", e);
    e = pthread_key_create(&sPerThreadBufferOffsetKey, &free);
    if (e != 0)
        std::fprintf(stderr, "pthread_key_create returned %d\n", e);
}

// Works in three steps: make the keys once per process, fetch or create the thread's two blocks,
// then hand out the next piece and advance the offset. No lock is needed since both blocks belong
// to the calling thread alone.
char* GetPerThreadBuffer(unsigned long size)
{
    // This check also guarantees that a request fits once the offset has gone back to 0.
    if (size > kPerThreadBufferSize) {
        std::fprintf(stderr, "Per-thread buffer of %lu requested but limit is %lu\n", size, kPerThreadBufferSize);
        return nullptr;
    }
    int e = sUtilPrinterOnce.Call();
    if (e != 0) {
        std::fprintf(stderr, "Once::Call returned %d\n", e);
        return nullptr;
    }
    char* buffer = static_cast<char*>(pthread_getspecific(sPerThreadBufferKey));
    if (!buffer) {
        buffer = static_cast<char*>(std::malloc(kPerThreadBufferSize));
        if (!buffer) {
            std::fprintf(stderr, "Failed to allocate %lu byte buffer for thread %p\n", kPerThreadBufferSize,
                         reinterpret_cast<void*>(pthread_self()));
            return nullptr;
        }
        // Until the key holds the buffer, no destructor would release it, so a failure here has to
        // free it by hand.
        if ((e = pthread_setspecific(sPerThreadBufferKey, buffer)) != 0) {
            std::fprintf(stderr, "pthread_setspecific returned %d\n", e);
            std::free(buffer);
            return nullptr;
        }
    }
    auto* offset = static_cast<uint64_t*>(pthread_getspecific(sPerThreadBufferOffsetKey));
    if (!offset) {
        offset = static_cast<uint64_t*>(std::calloc(1, sizeof(uint64_t)));
        if (!offset) {
            std::fprintf(stderr, "Failed to allocate %lu byte offset buffer for thread %p\n",
                         static_cast<unsigned long>(sizeof(uint64_t)), reinterpret_cast<void*>(pthread_self()));
            // The text buffer stays registered for the thread, so a later call finds it and only
            // has to retry the offset.
            return nullptr;
        }
        if ((e = pthread_setspecific(sPerThreadBufferOffsetKey, offset)) != 0) {
            std::fprintf(stderr, "pthread_setspecific returned %d\n", e);
            std::free(offset);
            return nullptr;
        }
    }
    // A piece is never split across the end. With offset 2000 a request for 64 would reach 2064,
    // so it starts again at 0 and the last 48 bytes are skipped; with offset 1984 it ends exactly
    // at 2048 and still fits.
    if (*offset + size > kPerThreadBufferSize)
        *offset = 0;
    char* out = buffer + *offset;
    *offset += size;
    return out;
}

const char* Printer::Mode(long code, int)
{
    const char* name = lookup(kModes, sizeof kModes / sizeof kModes[0], code);
    return name ? name : Unknown(code);
}

const char* Printer::PixelFormat(long code, int)
{
    const char* name = lookup(kPixelFormats, sizeof kPixelFormats / sizeof kPixelFormats[0], code);
    return name ? name : Unknown(code);
}

// Shows the code in decimal, in hex and as four characters: 0x41424344 gives Unknown (1094861636,
// 0x41424344, 'ABCD'). With a 64-bit long the longest result is 58 characters plus the NUL, which
// the 64 bytes hold; the character part uses the low 32 bits only.
const char* Printer::Unknown(long code)
{
    char* out = GetPerThreadBuffer(64);
    if (!out)
        return kUnknownString;
    unsigned v = unsigned(code);
    std::snprintf(out, 64, "%s (%ld, 0x%08lx, '%c%c%c%c')", kUnknownString, code, static_cast<unsigned long>(code),
                  printable(v >> 24), printable(v >> 16), printable(v >> 8), printable(v));
    return out;
}

// Values below 0x10000 have two empty high bytes and are printed as numbers, so 32 gives 0x20
// (32); larger ones are printed as four quoted characters. The unsigned copy sends negative codes
// to the character form.
const char* Printer::Fcc(int code, int)
{
    char* out = GetPerThreadBuffer(32);
    if (!out)
        return kMemoryErrorString;
    unsigned v = unsigned(code);
    if (v < 0x10000)
        std::snprintf(out, 32, "0x%x (%d)", v, code);
    else
        std::snprintf(out, 32, "'%c%c%c%c'", printable(v >> 24), printable(v >> 16), printable(v >> 8), printable(v));
    return out;
}

// Prints the high and the low byte as two separate decimal numbers: 0x010A gives 1.10, so the part
// after the dot is a count and not a decimal fraction.
const char* Printer::FixedShort(unsigned short value, int)
{
    char* out = GetPerThreadBuffer(32);
    if (!out)
        return kMemoryErrorString;
    std::snprintf(out, 32, "%d.%d", value >> 8, value & 0xFF);
    return out;
}

// A list of a and bc becomes "a" "bc". Each call claims 1024 bytes, half of the thread's buffer,
// whatever the length of the list.
const char* Printer::StringList(const char* list, int)
{
    constexpr size_t kSize = 1024;
    char* out = GetPerThreadBuffer(kSize);
    if (!out)
        return kMemoryErrorString;
    size_t used = 0;
    // Drops characters once 1023 are stored, which keeps the last byte free for the NUL. A cut
    // text may therefore lack its closing quote.
    auto put = [&](char c) {
        if (used + 1 < kSize)
            out[used++] = c;
    };
    bool first = true;
    // Steps over each string and its NUL; landing on another NUL ends the list, so the input must
    // carry that empty string at its end.
    for (const char* p = list; p && *p; p += std::strlen(p) + 1) {
        if (!first)
            put(' ');
        first = false;
        put('"');
        for (const char* c = p; *c; ++c)
            put(*c);
        put('"');
    }
    // A null or empty list prints as a pair of quotes rather than as nothing.
    if (first) {
        put('"');
        put('"');
    }
    out[used] = '\0';
    return out;
}

// Takes what follows the last slash and cuts it at the first ".bundle", so /x/Foo.bundle gives
// Foo. A null path gives an empty text, and a name without that suffix is copied whole.
const char* Printer::BundleName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    size_t len = std::strlen(name);
    // A name of 2048 characters or more exceeds the buffer limit; the uncut name inside the
    // caller's path is then returned and lives only as long as that path.
    char* out = GetPerThreadBuffer(len + 1);
    if (!out)
        return name;
    std::memcpy(out, name, len + 1);
    if (char* cut = std::strstr(out, ".bundle"))
        *cut = '\0';
    return out;
}

} // namespace Util
} // namespace Vyn
