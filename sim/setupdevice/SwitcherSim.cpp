// The simulated device's switcher and panel face: the four blocks of the switcher plug-in beside
// the common blocks with two network interfaces. One-key changes are checked, applied and the
// changed block is reported back; what the unit does not let the host set is refused (NAK).
#include "SimSetupDevice.h"

#include "CommonBlocks.h"
#include "IxorSwitcherBlocks.h"

#include <stdexcept>

namespace SetupSim {

using namespace BlockProtocol;
using namespace Protocols;

namespace {

// The handlers below refuse a block by throwing from here. Nothing after the throw runs, so every
// check has to come before the first setStateValue().
[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error(why);
}

// Both limits are inclusive. With 1 to 100, the value 100 is returned while 0, 101 and text that
// does not decode are refused.
unsigned number(const std::string& key, const std::string& value, unsigned low, unsigned high)
{
    uint32_t v = 0;
    if (!TagDecoder::decode(value, v) || v < low || v > high)
        refuse("bad value for " + key + ": " + value);
    return v;
}

} // namespace

// Answers false until enableSwitcher() has run, so a plain device treats these names like any
// other state block. Afterwards it keeps the general state handler from claiming blocks that have
// handlers here.
bool SimSetupDevice::isSwitcherBlockName(const std::string& name) const
{
    if (!m_switcher)
        return false;
    for (const std::string* n : {&IxorMiniPanelSettings::blockName(), &IxorSwitcherDevice::blockName(),
                                 &Language::blockName(), &RecordAndStream::blockName()}) {
        if (StringUtils::stringCompareCaseInsensitive(name, *n))
            return true;
    }
    return false;
}

// Replaces the whole block, so both flags are written on each call. The state is stored before the
// report goes out, and the report is sent directly rather than through reportLater().
void SimSetupDevice::setRecordAndStream(bool recording, bool streaming, bool report)
{
    Block b = RecordAndStream::block();
    b.addKeyValue(RecordAndStream::encode(RecordAndStream::Tags::IsRecording, recording ? 1 : 0));
    b.addKeyValue(RecordAndStream::encode(RecordAndStream::Tags::IsStreaming, streaming ? 1 : 0));
    setStateBlock(b);
    if (report)
        sendToClients(b);
}

void SimSetupDevice::enableSwitcher(uint16_t productId, const std::string& modelName, const std::string& label)
{
    // A second call changes nothing, not even the product id, so the handlers are not registered
    // twice.
    if (m_switcher)
        return;
    m_switcher = true;
    m_switcherProductId = productId;
    // Comes before the "Software Release" value is set further down, so that the later value is
    // the one that stays.
    enableCommonBlocks(2);

    Block device = IxorSwitcherDevice::block();
    device.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::ModelName, modelName));
    device.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::Label, label));
    device.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::HostName, std::string("ixor-sim-switcher")));
    device.addKeyValue(IxorSwitcherDevice::encode(IxorSwitcherDevice::Tags::UniqueID,
                                                  std::string("5153494d000000000000000000000001")));
    setStateBlock(device);

    Block panel = IxorMiniPanelSettings::block();
    // The starting values lie within the limits the handler below enforces, such as mode 2 of 0 to
    // 2 and backlight 60 of 1 to 100.
    panel.addKeyValue(IxorMiniPanelSettings::encode(IxorMiniPanelSettings::Tags::SwitchingMode, 2));
    panel.addKeyValue(IxorMiniPanelSettings::encode(IxorMiniPanelSettings::Tags::DropPictureInPictureKey, 1));
    panel.addKeyValue(IxorMiniPanelSettings::encode(IxorMiniPanelSettings::Tags::DropChromaKey, 0));
    panel.addKeyValue(IxorMiniPanelSettings::encode(IxorMiniPanelSettings::Tags::ButtonLedBacklightLevel, 60));
    setStateBlock(panel);

    // The release its DNS-SD record names, as a switcher reports it in VERSION.
    setStateValue("VERSION", "Software Release", "8.10");
    setStateBlock(Language::createPreamble("en-us;de-de,fr-fr,ja-jp", 0));
    setRecordAndStream(false, false);

    // Works in two passes: all values are checked and encoded into updates first, then applied.
    // One bad value therefore refuses the whole block and leaves the state untouched. A block
    // without keys is a plain request, which changes nothing and only triggers the report.
    addBlockDescription(IxorMiniPanelSettings::getBlockDescription(
        [this](std::vector<IxorMiniPanelSettings::Tag>&& tags, const std::string& name) {
            std::vector<KeyValuePair> updates;
            for (const auto& t : tags) {
                // The backlight takes 1 to 100, the switching mode 0 to 2 and any other tag 0 to
                // 1. So a backlight of 0 is refused, while a drop flag of 0 passes.
                const unsigned low = t.tag == IxorMiniPanelSettings::Tags::ButtonLedBacklightLevel ? 1 : 0;
                const unsigned high = t.tag == IxorMiniPanelSettings::Tags::SwitchingMode ? 2
                    : t.tag == IxorMiniPanelSettings::Tags::ButtonLedBacklightLevel       ? 100
                                                                                          : 1;
                updates.push_back(IxorMiniPanelSettings::encode(t.tag, number(t.key, t.value, low, high)));
            }
            // Only blocks that carry keys are refused by the fault; a request for the current
            // values still gets its report.
            if (!tags.empty() && refusesChange(name))
                refuse("changes refused");
            for (const auto& kv : updates)
                setStateValue(name, kv.first, kv.second);
            reportLater(name);
            return std::vector<Block>();
        }));

    // Only the label can be set. It is held in a local until all tags are checked, so a block with
    // a label and one read-only key changes nothing.
    addBlockDescription(IxorSwitcherDevice::getBlockDescription(
        [this](std::vector<IxorSwitcherDevice::Tag>&& tags, const std::string& name) {
            std::string label;
            bool haveLabel = false;
            for (const auto& t : tags) {
                if (t.tag != IxorSwitcherDevice::Tags::Label)
                    refuse(t.key + " is read only");
                IxorSwitcherDevice::decode(t, label);
                haveLabel = true;
            }
            if (!tags.empty() && refusesChange(name))
                refuse("changes refused");
            // The flag, not the text, tells whether a label came, so a host can also set an empty
            // one.
            if (haveLabel)
                setStateValue(name, IxorSwitcherDevice::keyText(IxorSwitcherDevice::Tags::Label), label);
            reportLater(name);
            return std::vector<Block>();
        }));

    // The index must name a listed language; the list is the unit's own.
    addBlockDescription(Language::getBlockDescription([this](std::vector<Language::Tag>&& tags, const std::string& name) {
        const Block* state = stateBlock(name);
        // The list comes from the device's own state, not from the request, so the index is
        // checked against what the unit offers now.
        std::vector<std::string> languages;
        if (state) {
            for (const auto& kv : state->keyValues()) {
                if (StringUtils::stringCompareCaseInsensitive(kv.first, Language::keyText(Language::Tags::SupportedLanguages)))
                    Language::decodeSupportedLanguages(Language::Tag{kv.first, kv.second, Language::Tags::SupportedLanguages},
                                                       languages);
            }
        }
        // Stays empty when the block carries no index, which is how the steps below tell a request
        // from a change.
        std::string index;
        for (const auto& t : tags) {
            if (t.tag != Language::Tags::CurrentLanguageIndex)
                refuse(t.key + " is read only");
            // With four languages, 0 to 3 pass and 4 is refused. The test for an empty list keeps
            // size() - 1 from wrapping round to a huge limit; an index of 0 gets past number() in
            // that case and is refused just after.
            index = std::to_string(number(t.key, t.value, 0, languages.empty() ? 0 : unsigned(languages.size() - 1)));
            if (languages.empty())
                refuse("no languages");
        }
        if (!tags.empty() && refusesChange(name))
            refuse("changes refused");
        // Runs only after all refusals. The counter also rises when the host sets the index that
        // is already current, so it counts accepted requests, not differences.
        if (!index.empty()) {
            setStateValue(name, Language::keyText(Language::Tags::CurrentLanguageIndex), index);
            ++m_languageChanges;
        }
        reportLater(name);
        return std::vector<Block>();
    }));

    // Any key makes the block a change and is refused, so a host can only ask. The flags
    // themselves are set from the simulator's side through setRecordAndStream().
    addBlockDescription(RecordAndStream::getBlockDescription(
        [this](std::vector<RecordAndStream::Tag>&& tags, const std::string& name) {
            if (!tags.empty())
                refuse(name + " is read only");
            reportLater(name);
            return std::vector<Block>();
        }));
}

} // namespace SetupSim
