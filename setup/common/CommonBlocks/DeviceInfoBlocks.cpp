#include "CommonBlockSupport.h"
#include "Help.h"
#include "IdentityBlock.h"
#include "Ping.h"
#include "ShutdownBlock.h"
#include "VersionBlock.h"

namespace Protocols {

namespace {

const char kUnexpectedTag[] = "Got unexpected tag: ";

template <typename T, size_t N>
std::vector<std::pair<std::string, T>> keyList(const std::array<T, N>& tags, const char* (*keyOf)(T))
{
    std::vector<std::pair<std::string, T>> keys;
    for (T t : tags)
        keys.emplace_back(keyOf(t), t);
    return keys;
}

} // namespace

// ---- IDENTITY ----------------------------------------------------------------------------

namespace IdentityBlock {

namespace {
const char kBlockName[] = "IDENTITY";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::Model:
        return "Model";
    case Tags::Label:
        return "Label";
    case Tags::UniqueId:
        return "Unique ID";
    }
    return nullptr;
}
} // namespace

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return Detail::keyedDescription<Tags>(kBlockName, keyList(kTags, &keyOf), std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out)
{
    if (!keyOf(tag.tag) || tag.value.empty())
        return false;
    out = tag.value;
    return true;
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value)
{
    const char* key = keyOf(tag);
    if (!key)
        Detail::throwUnexpected(kUnexpectedTag, tag);
    return {key, value};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        const char* key = keyOf(t);
        if (!key)
            continue;
        const bool readOnly = t != Tags::Label;
        help.emplace_back(key, BlockProtocol::Help::ComposeHelpString({BlockProtocol::Help::Parameter("label", "", readOnly)}));
    }
    return help;
}

} // namespace IdentityBlock

// ---- VERSION -----------------------------------------------------------------------------

namespace VersionBlock {

namespace {
const char kBlockName[] = "VERSION";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::ProductId:
        return "Product ID";
    case Tags::HardwareVersion:
        return "Hardware Version";
    case Tags::SoftwareVersion:
        return "Software Version";
    case Tags::SoftwareRelease:
        return "Software Release";
    }
    return nullptr;
}
} // namespace

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return Detail::keyedDescription<Tags>(kBlockName, keyList(kTags, &keyOf), std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out)
{
    if (!keyOf(tag.tag) || tag.value.empty())
        return false;
    out = tag.value;
    return true;
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value)
{
    const char* key = keyOf(tag);
    if (!key)
        Detail::throwUnexpected(kUnexpectedTag, tag);
    return {key, value};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        const char* key = keyOf(t);
        if (!key)
            continue;
        help.emplace_back(key, BlockProtocol::Help::ComposeHelpString({BlockProtocol::Help::Parameter("label", "", true)}));
    }
    return help;
}

} // namespace VersionBlock

// ---- SHUTDOWN ----------------------------------------------------------------------------

namespace ShutdownBlock {

namespace {
const char kBlockName[] = "SHUTDOWN";
const char kActionKey[] = "Action";

const char* keyOf(Tags tag)
{
    return tag == Tags::Action ? kActionKey : nullptr;
}
} // namespace

ActionMap getActionMap()
{
    static const ActionMap kActionMap{
        {"Power Off", Action::PowerOff}, {"Reboot", Action::Reboot}, {"Factory Reset", Action::FactoryReset}};
    return kActionMap;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return Detail::keyedDescription<Tags>(kBlockName, keyList(kTags, &keyOf), std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, Action& action)
{
    if (tag.tag != Tags::Action || tag.value.empty())
        return false;
    const ActionMap map = getActionMap();
    const auto it = map.find(tag.value);
    if (it == map.end())
        return false;
    action = it->second;
    return true;
}

BlockProtocol::KeyValuePair encode(Tags tag, Action action)
{
    if (tag != Tags::Action)
        Detail::throwUnexpected(kUnexpectedTag, tag);
    std::string name = "Unknown";
    for (const auto& entry : getActionMap()) {
        if (entry.second == action) {
            name = entry.first;
            break;
        }
    }
    return {kActionKey, name};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    static const std::vector<Action> kActions{Action::PowerOff, Action::Reboot, Action::FactoryReset};
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (t != Tags::Action)
            continue;
        const BlockProtocol::Help::EnumParameter<Action> parameter(getActionMap(), kActions, 0);
        help.emplace_back(kActionKey, BlockProtocol::Help::ComposeHelpString({parameter}));
    }
    return help;
}

} // namespace ShutdownBlock

// ---- PING --------------------------------------------------------------------------------

namespace Ping {

BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode)
{
    return BlockProtocol::BlockDescription::createEmpty(
        kBlockName, BlockProtocol::BlockDescription::EmptyFunctionNoInfo(std::move(decode)));
}

} // namespace Ping

} // namespace Protocols
