// The wrapper interface over one macro operation record, and the raw record class and typed
// wrapper that every operation shares.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavOpDef.h"

// Interface through which the program handles a record without knowing its operation.
class TavOpWrapper {
public:
    virtual ~TavOpWrapper() = default;
    virtual uint16_t opId() const = 0;
    virtual unsigned char* raw() const = 0;
    virtual uint16_t rawSize() const = 0;
    virtual void prepareForNetwork() = 0;
    virtual void prepareForHost() = 0;
    virtual bool getParameterValue(unsigned index, std::string& out) = 0;
    virtual bool setParameterValue(unsigned index, const std::string& in) = 0;

protected:
    TavOpWrapper() = default;
    TavOpWrapper(const TavOpWrapper&) = delete;
    TavOpWrapper& operator=(const TavOpWrapper&) = delete;
};

// Raw record class of operation Id: laid over the record's bytes, no data of its own beyond
// the header that opens every record. Records stay little-endian in memory.
template <uint16_t Id> struct TavOpRecord {
    unsigned char header[4];

    static constexpr uint16_t kId = Id;
    using Def = TavOpDef<Id>;

    static const TavOpInfo& Info() { return kOpInfo[Id]; }

    // Record size; operations with variable parts take their lengths in parameter order.
    template <class... Lengths> static uint16_t GetCreateSize(Lengths... lengths)
    {
        static_assert(sizeof...(Lengths) == Def::kSize.lengthCount, "one length per variable part");
        const uint16_t l[] = {static_cast<uint16_t>(lengths)..., 0};
        return TavOpRecordSize(Def::kSize, sizeof...(Lengths), l);
    }

    static uint16_t GetCreateSizeByArray(unsigned count, const uint16_t* lengths)
    {
        return TavOpRecordSize(Def::kSize, count, lengths);
    }

    // Size that a received record of recordSize bytes must have by its own length fields;
    // 0 when it cannot be worked out (see TavOpReceivedSize).
    static uint16_t GetReceivedSize(const unsigned char* record, uint16_t recordSize)
    {
        return TavOpReceivedSize(Def::kSize, record, recordSize);
    }

    void InitialiseByArray(unsigned count, const uint16_t* lengths)
    {
        const uint16_t size = GetCreateSizeByArray(count, lengths);
        if (size == 0)
            return;
        unsigned char* p = bytes();
        Put16(p, size);
        Put16(p + 2, Id);
        for (unsigned i = 0; i < count; ++i)
            Put16(p + Def::kSize.lengthOffset[i], lengths[i]);
    }

    template <class... Lengths> void Initialise(Lengths... lengths)
    {
        static_assert(sizeof...(Lengths) == Def::kSize.lengthCount, "one length per variable part");
        const uint16_t l[] = {static_cast<uint16_t>(lengths)..., 0};
        InitialiseByArray(sizeof...(Lengths), l);
    }

    void PrepareForNetwork() {}
    void PrepareForHost() {}

    bool GetParameterValue(unsigned index, std::string& out) const
    {
        return TavOpGetParameter(Info(), bytes(), index, out);
    }

    bool SetParameterValue(unsigned index, const std::string& in)
    {
        return TavOpSetParameter(Info(), bytes(), index, in);
    }

    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(this); }

private:
    static void Put16(unsigned char* p, uint16_t v)
    {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
};

// Typed wrapper: owns one malloc'd record and frees it when destroyed.
template <class Raw> class TavOpWrapperOf : public TavOpWrapper {
public:
    explicit TavOpWrapperOf(Raw* record) : record_(record) {}
    ~TavOpWrapperOf() override { std::free(record_); }

    uint16_t opId() const override
    {
        const unsigned char* p = record_->bytes();
        return static_cast<uint16_t>(p[2] | (p[3] << 8));
    }
    unsigned char* raw() const override { return record_->bytes(); }
    uint16_t rawSize() const override
    {
        const unsigned char* p = record_->bytes();
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    void prepareForNetwork() override { record_->PrepareForNetwork(); }
    void prepareForHost() override { record_->PrepareForHost(); }
    bool getParameterValue(unsigned index, std::string& out) override { return record_->GetParameterValue(index, out); }
    bool setParameterValue(unsigned index, const std::string& in) override
    {
        return record_->SetParameterValue(index, in);
    }

private:
    Raw* const record_;
};

// TavOp<Name> and TavOpWrapper<Name> for every operation.
#define TAVOP(id, Name)                                                                                                \
    struct TavOp##Name : TavOpRecord<id> {};                                                                           \
    class TavOpWrapper##Name final : public TavOpWrapperOf<TavOp##Name> {                                              \
    public:                                                                                                            \
        using TavOpWrapperOf<TavOp##Name>::TavOpWrapperOf;                                                             \
    };
#include "TavOpIds.def"
#undef TAVOP

// Wraps a malloc'd record as the typed wrapper of its operation id, reading nothing of it and
// checking nothing. Null for an id that names no operation.
TavOpWrapper* TavOpWrapRecord(uint16_t id, void* record);

// Wraps one record received from the switcher. size is the number of bytes at record (a
// malloc block). Null when size is below 4, the record's size field exceeds size, the id
// names no operation, or the size field differs from the size that the operation (and its
// own length fields) call for. On success the wrapper owns the block; on null the block is
// untouched and still the caller's. flag is passed through and changes nothing.
TavOpWrapper* TavOpWrapperParse(unsigned int size, void* record, bool flag);

// Makes a new, zero-filled record of operation id for the lengths of its variable-length
// parameters (count of them, in parameter order: a text's field length in bytes, which must
// leave room for its terminating NUL; a list's element count) and wraps it. Only the header
// and the length fields are written. Null for an unknown id, a count that the operation does
// not take, a record that would exceed 65535 bytes, or a failed record allocation. A failed
// wrapper allocation frees the record and lets std::bad_alloc through.
TavOpWrapper* TavOpWrapperCreate(uint16_t id, unsigned count, const uint16_t* lengths);

// The lengths that TavOpWrapperCreate takes for an operation whose parameters are given as
// texts (one per parameter, in parameter order): a text parameter's UTF-8 byte count plus one
// for its NUL, a list parameter's number of comma-separated items (a comma at the end adds
// none; the empty text has none). False when texts does not hold one text per parameter or a
// length exceeds 65535.
bool TavOpCreateLengths(const TavOpInfo& info, const std::string* texts, size_t textCount,
                        std::vector<uint16_t>* lengths);
inline bool TavOpCreateLengths(const TavOpInfo& info, const std::vector<std::string>& texts,
                               std::vector<uint16_t>* lengths)
{
    return TavOpCreateLengths(info, texts.data(), texts.size(), lengths);
}
