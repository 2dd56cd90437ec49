// The wrapper interface over one macro operation record, and the raw record class and typed
// wrapper that every operation shares.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "TavOpDef.h"

// Interface through which the program handles a record without knowing its operation.
class TavOpWrapper {
public:
    virtual ~TavOpWrapper() = default;
    virtual uint16_t opId() const = 0;
    virtual unsigned char *raw() const = 0;
    virtual uint16_t rawSize() const = 0;
    virtual void prepareForNetwork() = 0;
    virtual void prepareForHost() = 0;
    virtual bool getParameterValue(unsigned index, std::string &out) = 0;
    virtual bool setParameterValue(unsigned index, const std::string &in) = 0;

protected:
    TavOpWrapper() = default;
    TavOpWrapper(const TavOpWrapper &) = delete;
    TavOpWrapper &operator=(const TavOpWrapper &) = delete;
};

// Raw record class of operation Id: laid over the record's bytes, no data of its own beyond
// the header that opens every record. Records stay little-endian in memory.
template <uint16_t Id>
struct TavOpRecord {
    unsigned char header[4];

    static constexpr uint16_t kId = Id;
    using Def = TavOpDef<Id>;

    static const TavOpInfo &Info() { return kOpInfo[Id]; }

    // Record size; operations with variable parts take their lengths in parameter order.
    template <class... Lengths>
    static uint16_t GetCreateSize(Lengths... lengths)
    {
        static_assert(sizeof...(Lengths) == Def::kSize.lengthCount,
                      "one length per variable part");
        const uint16_t l[] = {static_cast<uint16_t>(lengths)..., 0};
        return TavOpRecordSize(Def::kSize, sizeof...(Lengths), l);
    }

    static uint16_t GetCreateSizeByArray(unsigned count, const uint16_t *lengths)
    {
        return TavOpRecordSize(Def::kSize, count, lengths);
    }

    void InitialiseByArray(unsigned count, const uint16_t *lengths)
    {
        const uint16_t size = GetCreateSizeByArray(count, lengths);
        if (size == 0)
            return;
        unsigned char *p = bytes();
        Put16(p, size);
        Put16(p + 2, Id);
        for (unsigned i = 0; i < count; ++i)
            Put16(p + Def::kSize.lengthOffset[i], lengths[i]);
    }

    template <class... Lengths>
    void Initialise(Lengths... lengths)
    {
        static_assert(sizeof...(Lengths) == Def::kSize.lengthCount,
                      "one length per variable part");
        const uint16_t l[] = {static_cast<uint16_t>(lengths)..., 0};
        InitialiseByArray(sizeof...(Lengths), l);
    }

    void PrepareForNetwork() {}
    void PrepareForHost() {}

    bool GetParameterValue(unsigned index, std::string &out) const
    {
        return TavOpGetParameter(Info(), bytes(), index, out);
    }

    bool SetParameterValue(unsigned index, const std::string &in)
    {
        return TavOpSetParameter(Info(), bytes(), index, in);
    }

    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(this); }
    const unsigned char *bytes() const { return reinterpret_cast<const unsigned char *>(this); }

private:
    static void Put16(unsigned char *p, uint16_t v)
    {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
};

// Typed wrapper: owns one malloc'd record and frees it when destroyed.
template <class Raw>
class TavOpWrapperOf : public TavOpWrapper {
public:
    explicit TavOpWrapperOf(Raw *record) : record_(record) {}
    ~TavOpWrapperOf() override { std::free(record_); }

    uint16_t opId() const override
    {
        const unsigned char *p = record_->bytes();
        return static_cast<uint16_t>(p[2] | (p[3] << 8));
    }
    unsigned char *raw() const override { return record_->bytes(); }
    uint16_t rawSize() const override
    {
        const unsigned char *p = record_->bytes();
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    void prepareForNetwork() override { record_->PrepareForNetwork(); }
    void prepareForHost() override { record_->PrepareForHost(); }
    bool getParameterValue(unsigned index, std::string &out) override
    {
        return record_->GetParameterValue(index, out);
    }
    bool setParameterValue(unsigned index, const std::string &in) override
    {
        return record_->SetParameterValue(index, in);
    }

private:
    Raw *const record_;
};

// TavOp<Name> and TavOpWrapper<Name> for every operation.
#define TAVOP(id, Name)                                                                           \
    struct TavOp##Name : TavOpRecord<id> {};                                                     \
    class TavOpWrapper##Name final : public TavOpWrapperOf<TavOp##Name> {                        \
    public:                                                                                      \
        using TavOpWrapperOf<TavOp##Name>::TavOpWrapperOf;                                       \
    };
#include "TavOpIds.def"
#undef TAVOP

// Wraps a malloc'd record as the generic wrapper of its operation id, reading nothing of it.
// Null for an id that names no operation. Factories that check sizes build on this.
TavOpWrapper *TavOpWrapRecord(uint16_t id, void *record);
