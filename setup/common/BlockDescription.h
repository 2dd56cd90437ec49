#pragma once

#include "Block.h"
#include "StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace BlockProtocol {

class TCPConnection;

// Where a block arrived: the peer's IPv4 address (host order, 0 when unknown) and the
// connection it came on (not owned; null where there is none).
struct ClientInfo {
    uint32_t address = 0;
    TCPConnection* connection = nullptr;
};

template <typename T>
struct Tag {
    std::string key;
    std::string value;
    T tag;
};

template <typename T>
struct TagDescription {
    std::string key;
    T tag;
    bool operator<(const TagDescription& other) const { return key < other.key; }
};

template <typename T>
using KeyTable = std::set<TagDescription<T>>;

using Captures = std::vector<std::string>;
using NullTag = std::nullptr_t;

class BlockDescription {
public:
    using DecodeFunction = std::function<std::vector<Block>(Block&, const Captures&, const ClientInfo&)>;
    using MatchFunction = std::function<bool(const std::string& name, Captures* captures)>;

    template <typename T>
    using TagFunction = std::function<std::vector<Block>(std::vector<Tag<T>>&&, const std::string&, const ClientInfo&)>;
    template <typename T>
    using TagCaptureFunction = std::function<std::vector<Block>(std::vector<Tag<T>>&&, const Captures&, const ClientInfo&)>;
    template <typename T>
    using TagFunctionNoInfo = std::function<std::vector<Block>(std::vector<Tag<T>>&&, const std::string&)>;
    template <typename T>
    using TagCaptureFunctionNoInfo = std::function<std::vector<Block>(std::vector<Tag<T>>&&, const Captures&)>;
    template <typename T>
    using DecodeStep = std::function<std::vector<Block>(std::vector<Tag<T>>&&)>;
    template <typename T>
    using KeyParser = std::function<bool(const std::string&, T&)>;
    using EmptyFunction = std::function<std::vector<Block>(const std::string&, const ClientInfo&)>;
    using EmptyFunctionNoInfo = std::function<std::vector<Block>(const std::string&)>;

    // Any format, any matcher: the building block of every other form.
    BlockDescription(Block::Format format, DecodeFunction&& decode, MatchFunction&& matcher);

    // Keyed block: known keys of the table become tags.
    template <typename T>
    BlockDescription(const std::string& name, KeyTable<T>&& keys, TagFunction<T>&& decode);
    // Index block by name or by expression.
    BlockDescription(const std::string& name, TagFunction<int>&& decode);
    BlockDescription(const std::regex& expression, TagCaptureFunction<int>&& decode);
    // Keyless block by name or by expression.
    BlockDescription(const std::string& name, TagFunction<NullTag>&& decode);
    BlockDescription(const std::regex& expression, TagCaptureFunction<NullTag>&& decode);
    // Empty block: the function sees only the name.
    BlockDescription(const std::string& name, EmptyFunction&& decode);

    static BlockDescription createIndex(const std::string& name, TagFunction<int>&& decode);
    static BlockDescription createIndex(const std::string& name, TagFunctionNoInfo<int>&& decode);
    static BlockDescription createIndex(const std::regex& expression, TagCaptureFunction<int>&& decode);
    static BlockDescription createIndex(const std::regex& expression, TagCaptureFunctionNoInfo<int>&& decode);
    static BlockDescription createKeyless(const std::string& name, TagFunction<NullTag>&& decode);
    static BlockDescription createKeyless(const std::string& name, TagFunctionNoInfo<NullTag>&& decode);
    static BlockDescription createKeyless(const std::regex& expression, TagCaptureFunction<NullTag>&& decode);
    static BlockDescription createKeyless(const std::regex& expression, TagCaptureFunctionNoInfo<NullTag>&& decode);
    static BlockDescription createEmpty(const std::string& name, EmptyFunction&& decode);
    static BlockDescription createEmpty(const std::string& name, EmptyFunctionNoInfo&& decode);

    template <typename T, typename NameOrCaptures>
    static std::function<std::vector<Block>(std::vector<Tag<T>>&&, const NameOrCaptures&, const ClientInfo&)>
    wrapDecodeFunction(std::function<std::vector<Block>(std::vector<Tag<T>>&&, const NameOrCaptures&)>&& fn)
    {
        return [fn = std::move(fn)](std::vector<Tag<T>>&& tags, const NameOrCaptures& n, const ClientInfo&) {
            return fn(std::move(tags), n);
        };
    }
    static EmptyFunction wrapDecodeFunction(EmptyFunctionNoInfo&& fn);

    template <typename T>
    static std::vector<Block> processTags(Block& block, const DecodeStep<T>& step, const KeyParser<T>& parseKey);
    template <typename T>
    static std::vector<Block> DecodeKeyValueBlock(const KeyTable<T>& keys, const DecodeStep<T>& step, Block& block);

    static bool matchBlockName(const std::regex& expression, const std::string& name, Captures* captures);

    Block::Format getFormat() const { return m_format; }
    bool matchName(const std::string& name, Captures* captures) const { return m_matcher(name, captures); }
    std::vector<Block> decode(Block& block, const Captures& captures, const ClientInfo& info) const
    {
        return m_decode(block, captures, info);
    }

private:
    static MatchFunction nameMatcher(const std::string& name);
    static MatchFunction expressionMatcher(const std::regex& expression);
    static bool ParseInt(const std::string& key, int& out);
    static bool ParseNull(const std::string& key, NullTag& out);

    Block::Format m_format;
    DecodeFunction m_decode;
    MatchFunction m_matcher;
};

// The acceptance rule shared by every receiver: the first description whose matcher answers
// decides the format, and a keyed block needs the colon on its name line. matched tells
// whether any description answered.
bool acceptByDescriptions(const std::vector<BlockDescription>& descriptions, const std::string& name, bool colon,
                          Block::Format& format, bool& matched);
// The first description answering to the name (captures filled), or null.
const BlockDescription* findDescription(const std::vector<BlockDescription>& descriptions, const std::string& name,
                                        Captures& captures);

// ---- templates ---------------------------------------------------------------------------

template <typename T>
BlockDescription::BlockDescription(const std::string& name, KeyTable<T>&& keys, TagFunction<T>&& decode)
    : m_format(Block::KeyValue)
    , m_matcher(nameMatcher(name))
{
    m_decode = [name, keys = std::move(keys), fn = std::move(decode)](Block& block, const Captures&, const ClientInfo& info) {
        DecodeStep<T> step = [&](std::vector<Tag<T>>&& tags) { return fn(std::move(tags), name, info); };
        return DecodeKeyValueBlock<T>(keys, step, block);
    };
}

template <typename T>
std::vector<Block> BlockDescription::processTags(Block& block, const DecodeStep<T>& step, const KeyParser<T>& parseKey)
{
    std::vector<KeyValuePair> pairs;
    block.extractKeyValues(pairs);
    std::vector<Tag<T>> tags;
    tags.reserve(pairs.size());
    for (auto& kv : pairs) {
        T id{};
        if (parseKey(kv.first, id))
            tags.push_back(Tag<T>{kv.first, std::move(kv.second), id});
    }
    return step(std::move(tags));
}

template <typename T>
std::vector<Block> BlockDescription::DecodeKeyValueBlock(const KeyTable<T>& keys, const DecodeStep<T>& step, Block& block)
{
    KeyParser<T> lookup = [&keys](const std::string& key, T& out) {
        for (const auto& entry : keys) {
            if (StringUtils::stringCompareCaseInsensitive(entry.key, key)) {
                out = entry.tag;
                return true;
            }
        }
        return false;
    };
    return processTags<T>(block, step, lookup);
}

} // namespace BlockProtocol
