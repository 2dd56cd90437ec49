// Block descriptions: name matching, acceptance, the tag pass and dispatch.
#include "BlockDescription.h"
#include "Preamble.h"

#include <gtest/gtest.h>

using namespace BlockProtocol;

namespace {

enum class IdTags : uint32_t { Model = 0, Label = 1, UniqueId = 2 };

// What the handler of identityDescription was last given. calls tells a handler that did not run
// from one that ran with no tags.
struct Seen {
    std::vector<Tag<IdTags>> tags;
    std::string name;
    int calls = 0;
};

// The handler refers to seen, so seen must outlive the description. It returns a REPLY block so
// that a test can see decode() pass the handler's result on.
BlockDescription identityDescription(Seen& seen)
{
    KeyTable<IdTags> keys{{"Model", IdTags::Model}, {"Label", IdTags::Label}, {"Unique ID", IdTags::UniqueId}};
    return BlockDescription("IDENTITY", std::move(keys),
                            BlockDescription::TagFunction<IdTags>(
                                [&seen](std::vector<Tag<IdTags>>&& tags, const std::string& name, const ClientInfo&) {
                                    seen.tags = std::move(tags);
                                    seen.name = name;
                                    ++seen.calls;
                                    Block reply("REPLY");
                                    return std::vector<Block>{reply};
                                }));
}

} // namespace

TEST(BlockDescriptionMatch, ByNameIgnoresAsciiCaseOnly)
{
    Seen seen;
    const auto d = identityDescription(seen);
    for (const char* n : {"IDENTITY", "identity", "Identity"})
        EXPECT_TRUE(d.matchName(n, nullptr)) << n;
    // The whole name is compared: a trailing space, a shortened name and an empty one all fail.
    // Captures may be null here, as a fixed name has none to give.
    for (const char* n : {"IDENTITY ", "IDENT", ""})
        EXPECT_FALSE(d.matchName(n, nullptr)) << n;
    EXPECT_EQ(d.getFormat(), Block::KeyValue);
}

TEST(BlockDescriptionMatch, ExpressionCapturesAppendGroups)
{
    const std::regex re("NETWORK INTERFACE (\\d+)( EXTRA)?");
    // Starts with an entry to show that matching appends and does not clear the list.
    Captures caps{"kept"};
    EXPECT_TRUE(BlockDescription::matchBlockName(re, "NETWORK INTERFACE 3", &caps));
    // The optional second group took no part in the match but still adds an empty string, so
    // positions in the list stay fixed.
    EXPECT_EQ(caps, (Captures{"kept", "3", ""}));
    EXPECT_FALSE(BlockDescription::matchBlockName(re, "NETWORK INTERFACE x", &caps));
    // The expression must cover the whole name; a prefix in front of it is enough to fail. Neither
    // failed match adds to caps, which still has its 3 entries.
    EXPECT_FALSE(BlockDescription::matchBlockName(re, "XNETWORK INTERFACE 3", &caps));
    EXPECT_EQ(caps.size(), 3u);

    Captures got;
    int calls = 0;
    auto d = BlockDescription::createIndex(
        re, BlockDescription::TagCaptureFunctionNoInfo<int>([&](std::vector<Tag<int>>&& tags, const Captures& c) {
            got = c;
            // Adds the number of tags, so the 1 expected below means one call with one tag, the
            // pair with key "0".
            calls += static_cast<int>(tags.size());
            return std::vector<Block>();
        }));
    Block b("NETWORK INTERFACE 12 EXTRA");
    b.addKeyValue("0", "a");
    Captures dispatchCaps;
    std::vector<BlockDescription> list{d};
    // Fills dispatchCaps while matching, and the same list then goes to decode(). The result
    // points to a description, so the list must stay alive while it is used.
    const BlockDescription* found = findDescription(list, b.name(), dispatchCaps);
    ASSERT_NE(found, nullptr);
    found->decode(b, dispatchCaps, ClientInfo());
    // The space in " EXTRA" is inside the group, so it is kept.
    EXPECT_EQ(got, (Captures{"12", " EXTRA"}));
    EXPECT_EQ(calls, 1);
}

TEST(BlockDescriptionAccept, ColonRuleAndFirstMatchWins)
{
    Seen seen;
    std::vector<BlockDescription> list{
        identityDescription(seen),
        BlockDescription::createEmpty("PING", BlockDescription::EmptyFunctionNoInfo([](const std::string&) {
                                          return std::vector<Block>();
                                      })),
        BlockDescription::createKeyless("identity", BlockDescription::TagFunctionNoInfo<NullTag>(
                                                        [](std::vector<Tag<NullTag>>&&, const std::string&) {
                                                            return std::vector<Block>();
                                                        })),
    };
    // matched and accepted are separate answers: "identity" without a colon finds its description
    // and is still refused. The search stops at that first match, and PING, an empty format, takes
    // either form.
    struct {
        const char* name;
        bool colon;
        bool accepted;
        bool matched;
        Block::Format format;
    } cases[] = {
        {"IDENTITY", true, true, true, Block::KeyValue},
        {"identity", false, false, true, Block::KeyValue}, // keyed needs the colon; the later keyless entry never wins
        {"PING", false, true, true, Block::Empty},
        {"ping", true, true, true, Block::Empty},
        {"ACK", false, false, false, Block::KeyValue},
    };
    for (const auto& c : cases) {
        // Also the value expected for ACK, so that row does not tell whether f was written when
        // nothing matched.
        Block::Format f = Block::KeyValue;
        bool matched = false;
        EXPECT_EQ(acceptByDescriptions(list, c.name, c.colon, f, matched), c.accepted) << c.name;
        EXPECT_EQ(matched, c.matched) << c.name;
        EXPECT_EQ(f, c.format) << c.name;
    }
}

TEST(BlockDescriptionTags, KeyedPassKeepsOrderAndReceivedCase)
{
    Seen seen;
    const auto d = identityDescription(seen);
    Block b("identity");
    b.addKeyValue("LABEL", "A");
    // Keys must match in full; beginning with "Model" is not enough, so this pair gives no tag.
    b.addKeyValue("Model Name", "dropped");
    b.addKeyValue("label", "C");
    b.addKeyValue("unique id", "U");
    const auto replies = d.decode(b, {}, ClientInfo());
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.name, "IDENTITY"); // the description's own name
    // Four pairs go in and three tags come out. The two labels are both kept, in the order
    // received, and nothing is merged.
    ASSERT_EQ(seen.tags.size(), 3u);
    // The key as received, not "Label" as the table spells it.
    EXPECT_EQ(seen.tags[0].key, "LABEL");
    EXPECT_EQ(seen.tags[0].value, "A");
    EXPECT_EQ(seen.tags[0].tag, IdTags::Label);
    EXPECT_EQ(seen.tags[1].value, "C");
    EXPECT_EQ(seen.tags[2].tag, IdTags::UniqueId);
    // decode() takes the pairs out of the block, so b cannot be decoded a second time.
    EXPECT_TRUE(b.empty());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].name(), "REPLY");
}

TEST(BlockDescriptionTags, KeyTableCaseClashFirstInByteOrderWins)
{
    enum class T { Upper, Lower };
    // Two distinct keys remain, and the first "KEY" entry is the one kept, with Upper. Looking up
    // "Key" without regard to case fits both; 'K' (0x4B) sorts before 'k' (0x6B), so "KEY" wins
    // although it was listed later.
    KeyTable<T> keys{{"key", T::Lower}, {"KEY", T::Upper}, {"KEY", T::Lower}};
    EXPECT_EQ(keys.size(), 2u);
    std::vector<Tag<T>> got;
    Block b("X");
    b.addKeyValue("Key", "v");
    BlockDescription::DecodeKeyValueBlock<T>(keys,
                                             [&](std::vector<Tag<T>>&& tags) {
                                                 got = std::move(tags);
                                                 return std::vector<Block>();
                                             },
                                             b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, T::Upper);
}

TEST(BlockDescriptionTags, IndexKeylessAndEmptyForms)
{
    std::vector<Tag<int>> indexTags;
    auto index = BlockDescription::createIndex("LIST", BlockDescription::TagFunction<int>(
                                                           [&](std::vector<Tag<int>>&& t, const std::string&,
                                                               const ClientInfo& info) {
                                                               EXPECT_EQ(info.address, 0x7F000001u);
                                                               indexTags = std::move(t);
                                                               return std::vector<Block>();
                                                           }));
    Block b("LIST");
    // Leading digits decide the index: "0" gives 0, "1x" gives 1 and "-2" gives -2. "x" has no
    // number and "99999999999" does not fit an int, so both pairs are dropped and three tags
    // remain.
    b.addKeyValues(std::vector<KeyValuePair>{{"0", "a"}, {"1x", "b"}, {"x", "c"}, {"-2", "d"}, {"99999999999", "e"}});
    // Passed through decode() unchanged; the handler checks the address.
    ClientInfo info;
    info.address = 0x7F000001;
    index.decode(b, {}, info);
    ASSERT_EQ(indexTags.size(), 3u);
    EXPECT_EQ(indexTags[0].tag, 0);
    EXPECT_EQ(indexTags[1].tag, 1);
    EXPECT_EQ(indexTags[1].value, "b");
    EXPECT_EQ(indexTags[2].tag, -2);
    EXPECT_EQ(index.getFormat(), Block::Index);

    size_t keylessCount = 0;
    auto keyless = BlockDescription::createKeyless(
        "VALUES", BlockDescription::TagFunctionNoInfo<NullTag>([&](std::vector<Tag<NullTag>>&& t, const std::string&) {
            keylessCount = t.size();
            return std::vector<Block>();
        }));
    Block kb("VALUES");
    // Values without keys: each becomes a tag that carries no key meaning, hence NullTag.
    kb.addValues({"a", "b"});
    keyless.decode(kb, {}, ClientInfo());
    EXPECT_EQ(keylessCount, 2u);

    std::string emptyName;
    auto empty = EndPreamble::getBlockDescription([&](const std::string& name) {
        emptyName = name;
        return std::vector<Block>();
    });
    Block eb("end prelude");
    // An empty-format handler gets just the name, so this pair has no effect. The name is the
    // description's own spelling, "END PRELUDE", not the lower case of the block.
    eb.addKeyValue("ignored", "x");
    empty.decode(eb, {}, ClientInfo());
    EXPECT_EQ(emptyName, "END PRELUDE");
    // Starts as KeyValue, so the Empty expected below must have been set by the call.
    Block::Format f = Block::KeyValue;
    bool matched = false;
    EXPECT_TRUE(acceptByDescriptions({empty}, "End Prelude", false, f, matched));
    EXPECT_EQ(f, Block::Empty);
}

TEST(BlockDescriptionTags, PreambleDescriptionMapsVersion)
{
    std::vector<Tag<Preamble::Keys>> got;
    auto d = Preamble::getBlockDescription([&](std::vector<Tag<Preamble::Keys>>&& tags, const std::string&) {
        got = std::move(tags);
        return std::vector<Block>();
    });
    Block b("PROTOCOL PREAMBLE");
    // Lower case still maps to Version. "Other" is not in the table and is dropped, which leaves
    // one tag.
    b.addKeyValue("version", "1.3");
    b.addKeyValue("Other", "x");
    d.decode(b, {}, ClientInfo());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].tag, Preamble::Keys::Version);
    EXPECT_EQ(got[0].value, "1.3");
}
