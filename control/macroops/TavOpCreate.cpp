// Creation of new records: one create function per operation, reached through a table
// indexed by operation id, and the lengths a creator gives for parameter texts.
#include "TavOpFactory.h"

namespace {

using CreateFn = TavOpWrapper* (*)(unsigned, const uint16_t*);

#define TAVOP(id, Name)                                                                                                \
    TavOpWrapper* TavOp##Name##Create(unsigned count, const uint16_t* lengths)                                         \
    {                                                                                                                  \
        return TavOpCreateAs<TavOp##Name, TavOpWrapper##Name>(count, lengths);                                         \
    }
#include "TavOpIds.def"
#undef TAVOP

constexpr std::array<CreateFn, kTavOpMaxId + 1> BuildJumpTable()
{
    std::array<CreateFn, kTavOpMaxId + 1> t{};
#define TAVOP(id, Name) t[id] = &TavOp##Name##Create;
#include "TavOpIds.def"
#undef TAVOP
    return t;
}

constexpr std::array<CreateFn, kTavOpMaxId + 1> kJumpTable = BuildJumpTable();

// Items of a list text: the parts between commas; a comma at the very end adds no item.
size_t CountItems(const std::string& text)
{
    if (text.empty())
        return 0;
    size_t items = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ',' && i + 1 < text.size())
            ++items;
    }
    return items;
}

} // namespace

TavOpWrapper* TavOpWrapperCreate(uint16_t id, unsigned count, const uint16_t* lengths)
{
    if (id > kTavOpMaxId || !kJumpTable[id])
        return nullptr;
    return kJumpTable[id](count, lengths);
}

bool TavOpCreateLengths(const TavOpInfo& info, const std::string* texts, size_t textCount,
                        std::vector<uint16_t>* lengths)
{
    lengths->clear();
    if (textCount != info.paramCount || (textCount && !texts))
        return false;
    for (size_t i = 0; i < textCount; ++i) {
        const TavOpParamInfo& p = info.params[i];
        if (!p.isVariableLength)
            continue;
        const size_t n = p.isText ? texts[i].size() + 1 : CountItems(texts[i]);
        if (n > 0xFFFF) {
            lengths->clear();
            return false;
        }
        lengths->push_back(static_cast<uint16_t>(n));
    }
    return true;
}
