// The protocol message layer: the header, the machinery (TyvAtomCore.h) and every message class.
//
// Each message is described once, in an area file under atoms/, by one table of fields:
//
//   TYV_ATOM(Name, "code", direction, size, fields)                 a fixed message
//   TYV_VARIABLE_ATOM(Name, "code", direction, fixed, round, fields) counted arrays follow
//   TYV_STRUCT(Name, size, fields)                                   a record repeated in arrays
//
// direction is FromSwitcher, ToSwitcher or Both. Fields, in offset order and covering every byte:
//   TYV_U8/S8/U16/S16/U32/S32/U64/S64(offset, name)   Get_name() / Set_name(v)
//   TYV_MASK8/MASK16/MASK32(offset, name)              the change mask, written by Initialise(mask)
//   TYV_TEXT(offset, width, name)                      SetString_name(text) / GetString_name(buf, cap)
//   TYV_BYTES(offset, width, name)                     GetBytes_name()
//   TYV_RESERVED(offset, width)
//   TYV_ARRAY(count offset, count type, name, element type, alignment)
//   TYV_STRUCT_ARRAY(count offset, count type, name, struct name, alignment)
//                                                      GetLen_name() / GetPtr_name() (/ GetAt_, SetAt_)
// From that table come GetCreateSize, Initialise, PrepareForNetwork, PrepareForHost, the
// parsers' code tables and size rules, and the server delegate. A new area adds one file under
// atoms/ and one line to TyvAtomAreas.def.
//
// Accessors read and write host order through memcpy, so atoms may sit at any address.
#pragma once

#include "TyvAtomCore.h"

#include <memory>
#include <new>

// ---------------------------------------------------------------------------------------------
// Field and entry spellings used by the area files; each pass below defines the TYV_F_* and
// TYV_E_* primitives they expand to.

#define TYV_U8(o, n) TYV_F_INT(o, uint8_t, n)
#define TYV_S8(o, n) TYV_F_INT(o, int8_t, n)
#define TYV_U16(o, n) TYV_F_INT(o, uint16_t, n)
#define TYV_S16(o, n) TYV_F_INT(o, int16_t, n)
#define TYV_U32(o, n) TYV_F_INT(o, uint32_t, n)
#define TYV_S32(o, n) TYV_F_INT(o, int32_t, n)
#define TYV_U64(o, n) TYV_F_INT(o, uint64_t, n)
#define TYV_S64(o, n) TYV_F_INT(o, int64_t, n)
#define TYV_MASK8(o, n) TYV_F_MASK(o, uint8_t, n)
#define TYV_MASK16(o, n) TYV_F_MASK(o, uint16_t, n)
#define TYV_MASK32(o, n) TYV_F_MASK(o, uint32_t, n)
#define TYV_TEXT(o, w, n) TYV_F_TEXT(o, w, n)
#define TYV_BYTES(o, w, n) TYV_F_BYTES(o, w, n)
#define TYV_RESERVED(o, w) TYV_F_RESERVED(o, w)
#define TYV_ARRAY(co, ct, n, et, al) TYV_F_ARRAY(co, ct, n, et, al)
#define TYV_STRUCT_ARRAY(co, ct, n, s, al) TYV_F_SARRAY(co, ct, n, s, al)
#define TYV_NO_FIELDS

#define TYV_ATOM(N, code, dir, size, ...) TYV_E_ATOM(N, code, dir, Fixed, size, 4, __VA_ARGS__)
#define TYV_VARIABLE_ATOM(N, code, dir, fixed, round, ...) \
    TYV_E_ATOM(N, code, dir, Variable, fixed, round, __VA_ARGS__)
#define TYV_STRUCT(N, size, ...) TYV_E_STRUCT(N, size, __VA_ARGS__)

#define TYV_FIELD_END TyvFieldDesc{0, 0, kTyvFieldEnd, false, nullptr, 0, 0, nullptr}

// ---------------------------------------------------------------------------------------------
// Pass 1: forward declarations.

#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) class TyvAtom##N;
#define TYV_EACH_STRUCT(N, size) class TyvStruct##N;
#include "TyvAtomEachMessage.def"
#undef TYV_EACH_MESSAGE
#undef TYV_EACH_STRUCT

// ---------------------------------------------------------------------------------------------
// Pass 2: descriptors, with compile-time checks that each table covers its message exactly.

namespace tyv_desc {

#define TYV_F_INT(o, t, n) TyvFieldDesc{o, sizeof(t), kTyvFieldInteger, std::is_signed<t>::value, #n, 0, 0, nullptr},
#define TYV_F_MASK(o, t, n) TyvFieldDesc{o, sizeof(t), kTyvFieldMask, false, #n, 0, 0, nullptr},
#define TYV_F_TEXT(o, w, n) TyvFieldDesc{o, w, kTyvFieldText, false, #n, 0, 0, nullptr},
#define TYV_F_BYTES(o, w, n) TyvFieldDesc{o, w, kTyvFieldBytes, false, #n, 0, 0, nullptr},
#define TYV_F_RESERVED(o, w) TyvFieldDesc{o, w, kTyvFieldReserved, false, "reserved", 0, 0, nullptr},
#define TYV_F_ARRAY(co, ct, n, et, al) \
    TyvFieldDesc{co, sizeof(ct), kTyvFieldArray, std::is_signed<et>::value, #n, sizeof(et), al, nullptr},
#define TYV_F_SARRAY(co, ct, n, s, al) \
    TyvFieldDesc{co, sizeof(ct), kTyvFieldArray, false, #n, kStruct_##s.size, al, kStructFields_##s},

#define TYV_E_STRUCT(N, sz, ...)                                                                 \
    inline constexpr TyvFieldDesc kStructFields_##N[] = {__VA_ARGS__ TYV_FIELD_END};                     \
    inline constexpr TyvStructDesc kStruct_##N = {"TyvStruct" #N, sz, kStructFields_##N};           \
    static_assert(TyvFieldsTile(kStructFields_##N, 0, sz) && TyvCountArrays(kStructFields_##N) == 0 && \
                      !TyvHasMask(kStructFields_##N),                                               \
                  "TyvStruct" #N ": the fields must cover the record exactly");

#define TYV_KIND_IS_VARIABLE_Fixed false
#define TYV_KIND_IS_VARIABLE_Variable true

#define TYV_E_ATOM(N, code, dir, kind, sz, round, ...)                                                   \
    inline constexpr TyvFieldDesc kFields_##N[] = {__VA_ARGS__ TYV_FIELD_END};                                   \
    static_assert(TyvFieldsTile(kFields_##N, 8, sz), "TyvAtom" #N ": the fields must cover the message exactly"); \
    static_assert((TyvCountArrays(kFields_##N) > 0) == TYV_KIND_IS_VARIABLE_##kind,                          \
                  "TyvAtom" #N ": variable messages and only they have arrays");                            \
    static_assert(TYV_KIND_IS_VARIABLE_##kind || (sz) % 4 == 0, "TyvAtom" #N ": fixed sizes are multiples of 4"); \
    static_assert(sizeof(code) == 5, "TyvAtom" #N ": codes have four characters");                          \
    inline constexpr TyvAtomDesc kAtom_##N = {TyvCode(code),                                                \
                                              #N,                                                           \
                                              kTyv##dir,                                                    \
                                              TYV_KIND_IS_VARIABLE_##kind,                                  \
                                              sz,                                                           \
                                              round,                                                        \
                                              uint8_t(TyvCountArrays(kFields_##N)),                         \
                                              TyvHasMask(kFields_##N),                                      \
                                              kFields_##N};

#include "TyvAtomAreas.def"

#undef TYV_E_ATOM
#undef TYV_E_STRUCT
#undef TYV_F_INT
#undef TYV_F_MASK
#undef TYV_F_TEXT
#undef TYV_F_BYTES
#undef TYV_F_RESERVED
#undef TYV_F_ARRAY
#undef TYV_F_SARRAY

} // namespace tyv_desc

// ---------------------------------------------------------------------------------------------
// Pass 3: the classes. Each holds its bytes (sizeof is the fixed size, alignment 1); a received
// atom is reached by casting the atom's address to the class.

#define TYV_F_INT(o, t, n)                                              \
    t Get_##n() const { return TyvLoad<t>(Bytes() + (o)); }             \
    void Set_##n(t value) { TyvStore<t>(Bytes() + (o), value); }
#define TYV_F_MASK(o, t, n) TYV_F_INT(o, t, n)
#define TYV_F_TEXT(o, w, n)                                                                          \
    static constexpr size_t kWidth_##n = w;                                                          \
    void SetString_##n(const char* text) { TyvSetString(Bytes() + (o), w, text); }                   \
    void GetString_##n(char* out, size_t capacity) const { TyvGetString(Bytes() + (o), w, out, capacity); }
#define TYV_F_BYTES(o, w, n)                                    \
    static constexpr size_t kWidth_##n = w;                     \
    uint8_t* GetBytes_##n() { return Bytes() + (o); }           \
    const uint8_t* GetBytes_##n() const { return Bytes() + (o); }
#define TYV_F_RESERVED(o, w)
#define TYV_F_ARRAY(co, ct, n, et, al)                                                                       \
    ct GetLen_##n() const { return TyvLoad<ct>(Bytes() + (co)); }                                            \
    uint8_t* GetPtr_##n() { return Bytes() + TyvArrayOffset(Desc(), Bytes(), co); }                          \
    const uint8_t* GetPtr_##n() const { return Bytes() + TyvArrayOffset(Desc(), Bytes(), co); }              \
    et GetAt_##n(size_t i) const { return TyvLoad<et>(GetPtr_##n() + i * sizeof(et)); }                      \
    void SetAt_##n(size_t i, et value) { TyvStore<et>(GetPtr_##n() + i * sizeof(et), value); }
#define TYV_F_SARRAY(co, ct, n, s, al)                                                                            \
    ct GetLen_##n() const { return TyvLoad<ct>(Bytes() + (co)); }                                                 \
    TyvStruct##s* GetPtr_##n() { return reinterpret_cast<TyvStruct##s*>(Bytes() + TyvArrayOffset(Desc(), Bytes(), co)); } \
    const TyvStruct##s* GetPtr_##n() const                                                                        \
    {                                                                                                             \
        return reinterpret_cast<const TyvStruct##s*>(Bytes() + TyvArrayOffset(Desc(), Bytes(), co));             \
    }

#define TYV_E_STRUCT(N, sz, ...)                                                     \
    class TyvStruct##N {                                                                \
    public:                                                                             \
        static constexpr uint16_t kSize = sz;                                           \
        static constexpr const TyvStructDesc& Desc() { return tyv_desc::kStruct_##N; }  \
        uint8_t* Bytes() { return m_bytes; }                                            \
        const uint8_t* Bytes() const { return m_bytes; }                                \
        void PrepareForNetwork() { TyvSwapFields(Desc().fields, m_bytes); }             \
        void PrepareForHost() { TyvSwapFields(Desc().fields, m_bytes); }                \
        __VA_ARGS__                                                                          \
        uint8_t m_bytes[sz];                                                            \
    };                                                                                  \
    static_assert(sizeof(TyvStruct##N) == (sz) && alignof(TyvStruct##N) == 1, "TyvStruct" #N " layout");

// GetCreateSize: a constant for fixed messages, a function of the counts for variable ones.
#define TYV_CREATE_SIZE_Fixed(sz) \
    static constexpr uint16_t GetCreateSize() { return sz; }
#define TYV_CREATE_SIZE_Variable(sz)                                                        \
    template <class... Counts>                                                              \
    static uint32_t GetCreateSize(Counts... counts)                                         \
    {                                                                                       \
        static_assert(sizeof...(Counts) == kArrayCount, "GetCreateSize takes one count per array"); \
        const uint64_t c[] = {uint64_t(counts)...};                                         \
        return uint32_t(TyvCreateSize(Desc(), c));                                          \
    }

#define TYV_E_ATOM(N, code, dir, kind, sz, round, ...)                                           \
    class TyvAtom##N {                                                                              \
    public:                                                                                         \
        static constexpr uint32_t kCode = TyvCode(code);                                            \
        static constexpr uint16_t kFixedSize = sz;                                                  \
        static constexpr bool kVariable = TYV_KIND_IS_VARIABLE_##kind;                              \
        static constexpr unsigned kArrayCount = tyv_desc::kAtom_##N.arrayCount;                     \
        static constexpr bool kHasMask = tyv_desc::kAtom_##N.hasMask;                               \
        static constexpr const TyvAtomDesc& Desc() { return tyv_desc::kAtom_##N; }                  \
        TYV_CREATE_SIZE_##kind(sz)                                                                  \
        /* Initialise([mask,] counts...): header, mask and counts in host order. */                 \
        template <class... Args>                                                                    \
        void Initialise(Args... args)                                                               \
        {                                                                                           \
            static_assert(sizeof...(Args) == kArrayCount + (kHasMask ? 1 : 0),                      \
                          "Initialise takes the change mask (if any), then one count per array");   \
            const uint64_t v[] = {0, uint64_t(args)...};                                            \
            TyvInitialiseAtom(Desc(), Bytes(), kHasMask ? v[1] : 0, v + 1 + (kHasMask ? 1 : 0));    \
        }                                                                                           \
        void PrepareForNetwork() { TyvAtomToNetwork(Desc(), Bytes()); }                             \
        void PrepareForHost() { TyvAtomToHost(Desc(), Bytes()); }                                   \
        /* The atom's bytes; arrays of variable atoms run past m_bytes into the buffer. */         \
        uint8_t* Bytes() { return TyvLaunder(m_bytes); }                                            \
        const uint8_t* Bytes() const { return TyvLaunder(m_bytes); }                                \
        TyvAtomHeader* GetHeader() { return reinterpret_cast<TyvAtomHeader*>(Bytes()); }            \
        uint16_t GetSize() const { return TyvLoad<uint16_t>(Bytes()); }                             \
        uint32_t GetCode() const { return TyvLoad<uint32_t>(Bytes() + 4); }                         \
        __VA_ARGS__                                                                                      \
        uint8_t m_bytes[sz];                                                                        \
    };                                                                                              \
    static_assert(sizeof(TyvAtom##N) == (sz) && alignof(TyvAtom##N) == 1, "TyvAtom" #N " layout");

#include "TyvAtomAreas.def"

#undef TYV_E_ATOM
#undef TYV_E_STRUCT
#undef TYV_F_INT
#undef TYV_F_MASK
#undef TYV_F_TEXT
#undef TYV_F_BYTES
#undef TYV_F_RESERVED
#undef TYV_F_ARRAY
#undef TYV_F_SARRAY

// ---------------------------------------------------------------------------------------------
// Building an outgoing atom.
//
//   TyvOutgoingAtom<TyvAtomChangeCoreVideoMode> out;      // cleared and initialised
//   out->Set_video_mode(mode);
//   connection->DoQuickSendAtom(out.PrepareForNetwork());   // a TyvAtomHeader*, GetSize() bytes
//
// Variable messages take Initialise's arguments ([mask,] counts...). A message whose counts
// overflow their count fields or the 16-bit size field, or whose memory cannot be had, is not
// built: IsValid() is false, Get() and PrepareForNetwork() return null.

template <class A, size_t InlineCapacity = A::kVariable ? 256 : A::kFixedSize>
class TyvOutgoingAtom {
public:
    template <class... Args>
    explicit TyvOutgoingAtom(Args... args)
    {
        static_assert(sizeof...(Args) == A::kArrayCount + (A::kHasMask ? 1 : 0),
                      "takes the change mask (if any), then one count per array");
        const uint64_t v[] = {0, uint64_t(args)...};
        const uint64_t* counts = v + 1 + (A::kHasMask ? 1 : 0);
        if (!TyvCountsFit(A::Desc(), counts))
            return;
        const uint64_t size = A::kVariable ? TyvCreateSize(A::Desc(), counts) : A::kFixedSize;
        uint8_t* buffer = m_inline;
        if (size > InlineCapacity) {
            m_heap.reset(new (std::nothrow) uint8_t[size]);
            if (!m_heap)
                return;
            buffer = m_heap.get();
        }
        std::memset(buffer, 0, size);
        m_size = uint16_t(size);
        m_atom = reinterpret_cast<A*>(buffer);
        m_atom->Initialise(args...);
    }
    TyvOutgoingAtom(const TyvOutgoingAtom&) = delete;
    TyvOutgoingAtom& operator=(const TyvOutgoingAtom&) = delete;

    bool IsValid() const { return m_atom != nullptr; }
    A* Get() { return m_atom; }
    A* operator->() { return m_atom; }
    uint16_t GetSize() const { return m_size; }

    // Converts to network order (once) and returns the atom to send (GetSize() bytes).
    TyvAtomHeader* PrepareForNetwork()
    {
        if (!m_atom)
            return nullptr;
        if (!m_prepared)
            m_atom->PrepareForNetwork();
        m_prepared = true;
        return m_atom->GetHeader();
    }

private:
    uint8_t m_inline[InlineCapacity > 0 ? InlineCapacity : 1] = {};
    std::unique_ptr<uint8_t[]> m_heap;
    A* m_atom = nullptr;
    uint16_t m_size = 0;
    bool m_prepared = false;
};
