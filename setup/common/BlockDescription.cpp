#include "BlockDescription.h"

#include "TagCodec.h"

#include <limits>

namespace BlockProtocol {

BlockDescription::BlockDescription(Block::Format format, DecodeFunction&& decode, MatchFunction&& matcher)
    : m_format(format)
    , m_decode(std::move(decode))
    , m_matcher(std::move(matcher))
{
}

BlockDescription::MatchFunction BlockDescription::nameMatcher(const std::string& name)
{
    return [name](const std::string& received, Captures*) {
        return StringUtils::stringCompareCaseInsensitive(name, received);
    };
}

BlockDescription::MatchFunction BlockDescription::expressionMatcher(const std::regex& expression)
{
    return [expression](const std::string& received, Captures* captures) {
        return matchBlockName(expression, received, captures);
    };
}

bool BlockDescription::matchBlockName(const std::regex& expression, const std::string& name, Captures* captures)
{
    if (!captures)
        return std::regex_match(name, expression);
    std::smatch m;
    if (!std::regex_match(name, m, expression))
        return false;
    for (size_t i = 1; i < m.size(); ++i)
        captures->push_back(m[i].matched ? m[i].str() : std::string());
    return true;
}

bool BlockDescription::ParseInt(const std::string& key, int& out)
{
    long long v = 0;
    if (!parseDecimalSigned(key, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

bool BlockDescription::ParseNull(const std::string&, NullTag& out)
{
    out = nullptr;
    return true;
}

BlockDescription::BlockDescription(const std::string& name, TagFunction<int>&& decode)
    : m_format(Block::Index)
    , m_matcher(nameMatcher(name))
{
    m_decode = [name, fn = std::move(decode)](Block& block, const Captures&, const ClientInfo& info) {
        DecodeStep<int> step = [&](std::vector<Tag<int>>&& tags) { return fn(std::move(tags), name, info); };
        return processTags<int>(block, step, &BlockDescription::ParseInt);
    };
}

BlockDescription::BlockDescription(const std::regex& expression, TagCaptureFunction<int>&& decode)
    : m_format(Block::Index)
    , m_matcher(expressionMatcher(expression))
{
    m_decode = [fn = std::move(decode)](Block& block, const Captures& captures, const ClientInfo& info) {
        DecodeStep<int> step = [&](std::vector<Tag<int>>&& tags) { return fn(std::move(tags), captures, info); };
        return processTags<int>(block, step, &BlockDescription::ParseInt);
    };
}

BlockDescription::BlockDescription(const std::string& name, TagFunction<NullTag>&& decode)
    : m_format(Block::Keyless)
    , m_matcher(nameMatcher(name))
{
    m_decode = [name, fn = std::move(decode)](Block& block, const Captures&, const ClientInfo& info) {
        DecodeStep<NullTag> step = [&](std::vector<Tag<NullTag>>&& tags) { return fn(std::move(tags), name, info); };
        return processTags<NullTag>(block, step, &BlockDescription::ParseNull);
    };
}

BlockDescription::BlockDescription(const std::regex& expression, TagCaptureFunction<NullTag>&& decode)
    : m_format(Block::Keyless)
    , m_matcher(expressionMatcher(expression))
{
    m_decode = [fn = std::move(decode)](Block& block, const Captures& captures, const ClientInfo& info) {
        DecodeStep<NullTag> step = [&](std::vector<Tag<NullTag>>&& tags) { return fn(std::move(tags), captures, info); };
        return processTags<NullTag>(block, step, &BlockDescription::ParseNull);
    };
}

BlockDescription::BlockDescription(const std::string& name, EmptyFunction&& decode)
    : m_format(Block::Empty)
    , m_matcher(nameMatcher(name))
{
    m_decode = [name, fn = std::move(decode)](Block&, const Captures&, const ClientInfo& info) { return fn(name, info); };
}

BlockDescription BlockDescription::createIndex(const std::string& name, TagFunction<int>&& decode)
{
    return BlockDescription(name, std::move(decode));
}

BlockDescription BlockDescription::createIndex(const std::string& name, TagFunctionNoInfo<int>&& decode)
{
    return BlockDescription(name, TagFunction<int>(wrapDecodeFunction<int, std::string>(std::move(decode))));
}

BlockDescription BlockDescription::createIndex(const std::regex& expression, TagCaptureFunction<int>&& decode)
{
    return BlockDescription(expression, std::move(decode));
}

BlockDescription BlockDescription::createIndex(const std::regex& expression, TagCaptureFunctionNoInfo<int>&& decode)
{
    return BlockDescription(expression, TagCaptureFunction<int>(wrapDecodeFunction<int, Captures>(std::move(decode))));
}

BlockDescription BlockDescription::createKeyless(const std::string& name, TagFunction<NullTag>&& decode)
{
    return BlockDescription(name, std::move(decode));
}

BlockDescription BlockDescription::createKeyless(const std::string& name, TagFunctionNoInfo<NullTag>&& decode)
{
    return BlockDescription(name, TagFunction<NullTag>(wrapDecodeFunction<NullTag, std::string>(std::move(decode))));
}

BlockDescription BlockDescription::createKeyless(const std::regex& expression, TagCaptureFunction<NullTag>&& decode)
{
    return BlockDescription(expression, std::move(decode));
}

BlockDescription BlockDescription::createKeyless(const std::regex& expression, TagCaptureFunctionNoInfo<NullTag>&& decode)
{
    return BlockDescription(expression,
                            TagCaptureFunction<NullTag>(wrapDecodeFunction<NullTag, Captures>(std::move(decode))));
}

BlockDescription BlockDescription::createEmpty(const std::string& name, EmptyFunction&& decode)
{
    return BlockDescription(name, std::move(decode));
}

BlockDescription BlockDescription::createEmpty(const std::string& name, EmptyFunctionNoInfo&& decode)
{
    return BlockDescription(name, wrapDecodeFunction(std::move(decode)));
}

BlockDescription::EmptyFunction BlockDescription::wrapDecodeFunction(EmptyFunctionNoInfo&& fn)
{
    return [fn = std::move(fn)](const std::string& name, const ClientInfo&) { return fn(name); };
}

bool acceptByDescriptions(const std::vector<BlockDescription>& descriptions, const std::string& name, bool colon,
                          Block::Format& format, bool& matched)
{
    matched = false;
    for (const auto& d : descriptions) {
        if (d.matchName(name, nullptr)) {
            matched = true;
            format = d.getFormat();
            return format != Block::KeyValue || colon;
        }
    }
    return false;
}

const BlockDescription* findDescription(const std::vector<BlockDescription>& descriptions, const std::string& name,
                                        Captures& captures)
{
    for (const auto& d : descriptions) {
        if (d.matchName(name, &captures))
            return &d;
    }
    return nullptr;
}

} // namespace BlockProtocol
