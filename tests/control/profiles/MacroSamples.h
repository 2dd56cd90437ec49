// Macro operation records made by the codec with sample parameters, for the macro tests.
#pragma once

#include "TavOpInfo.h"
#include "TavOpWrapper.h"

#include <memory>
#include <string>
#include <vector>

namespace profilesim {

// A text for each parameter from the codec's own tables.
inline std::string sampleText(const TavOpParamInfo& p)
{
    switch (p.encoding) {
    case TavOpEncoding::Integer:
        return "1";
    case TavOpEncoding::Fixed16:
        return "0.5";
    case TavOpEncoding::Boolean:
        return "True";
    case TavOpEncoding::ValueName:
        return p.table && p.table->count ? p.table->rows[p.table->count - 1].name : "";
    case TavOpEncoding::FlagList:
        return p.table && p.table->count ? p.table->rows[0].name : "";
    case TavOpEncoding::Text:
        return "Take 5/..";
    case TavOpEncoding::List:
        return "1,2";
    case TavOpEncoding::Fixed11List:
        return "0.5,-1";
    }
    return "0";
}

// One record of the operation with sample parameters; empty when the operation refuses them.
inline std::vector<unsigned char> sampleRecord(const TavOpInfo& info)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < info.paramCount; ++i)
        texts.push_back(sampleText(info.params[i]));
    std::vector<uint16_t> lengths;
    if (!TavOpCreateLengths(info, texts, &lengths))
        return {};
    std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(info.id, unsigned(lengths.size()), lengths.data()));
    if (!w)
        return {};
    for (uint32_t i = 0; i < info.paramCount; ++i)
        if (!w->setParameterValue(i, texts[i]) && !w->setParameterValue(i, "0"))
            return {};
    w->prepareForNetwork();
    return std::vector<unsigned char>(w->raw(), w->raw() + w->rawSize());
}

} // namespace profilesim
