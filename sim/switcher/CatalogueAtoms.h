// The simulated switcher's own encoders and decoders for the input, multiview, mix-effect,
// transition, upstream and downstream key, media player, Tessara, audio, macro, transfer, camera control,
// recorder, recording, streaming and serial messages, from layouts with explicit byte offsets
// (independent of the library's message classes).
//
// A layout lists every non-reserved field of one atom with its absolute offset: fixed fields,
// count fields and, for variable messages, every array element (struct elements field by
// field). Reserved and pad bytes are not listed and stay 0.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AtomBytes.h"

namespace sim {

enum class WireKind : uint8_t {
    Integer, // big-endian, width 1, 2, 4 or 8
    Count,   // an array's element count (big-endian integer)
    Text,    // fixed-width text (NUL-terminated when shorter)
    Raw,     // opaque bytes (hashes, time codes, array bytes that are never swapped)
};

struct WireField {
    size_t offset = 0;
    unsigned width = 0;
    WireKind kind = WireKind::Integer;
    std::string name; // "gain"; array elements "inputs[2]", struct elements "audio_tally[1].mixed_in"
};

struct WireLayout {
    uint32_t code = 0;
    size_t size = 0;
    bool variable = false;
    std::vector<WireField> fields;
    const WireField* find(const std::string& name) const;
};

// Every code of these message families, both directions.
const std::vector<std::string>& CatalogueCodes();
bool IsCatalogueVariable(const std::string& code);
// Number of counted arrays of a variable code (0 for fixed ones).
size_t CatalogueArrayCount(const std::string& code);

// The layout of `code` for the given element counts (one per array, in wire order; empty for
// fixed messages). False for unknown codes or a wrong number of counts.
bool CatalogueLayout(const std::string& code, const std::vector<size_t>& counts, WireLayout& out);

// Encoding: each field's value comes from the source; counts from the layout itself.
struct FieldSource {
    std::function<uint64_t(const WireField&)> integer; // Integer fields
    std::function<std::string(const WireField&)> text; // Text and Raw fields (cut to width)
};
Bytes EncodeLayout(const WireLayout& layout, const FieldSource& source);

// Named encoding: unnamed fields are 0. Integer values by field name, texts and raw bytes by
// field name. An unknown name is a programming error of the caller and returns an empty atom.
Bytes BuildCatalogueAtom(const std::string& code, const std::map<std::string, uint64_t>& values,
                         const std::map<std::string, std::string>& texts = {},
                         const std::vector<size_t>& counts = {});

// Decoding a received atom (wire order): the layout is derived from its code and counts, and is
// refused (false) when the atom is shorter than the layout or its size field disagrees.
struct DecodedAtom {
    std::string code;
    std::map<std::string, uint64_t> values;   // Integer and Count fields
    std::map<std::string, std::string> texts; // Text fields up to the NUL, Raw fields whole
    uint64_t get(const std::string& name) const;
};
bool DecodeCatalogueAtom(const Bytes& atom, DecodedAtom& out);

// Codes whose contents are secret (stream setup and account): never printed or dumped.
bool IsSecretCode(const std::string& code);

} // namespace sim
