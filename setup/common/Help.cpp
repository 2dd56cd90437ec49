#include "Help.h"

namespace BlockProtocol {
namespace Help {

const std::string kStartNameDelimiter = "<";
const std::string kEndNameDelimiter = ">";
const std::string kEnumStringDelimiter = "\"";
const std::string kOptionalityDelimiter = " | ";
const std::string kExpansionDelimiter = " -> ";
const std::string kAssignmentDelimiter = " = ";
const std::string kExpandedSyntaxDelimiter = ";";
const std::string kParamterSeparator = " ";
const std::string kReadOnlyMarker = "[read only]";

std::string Parameter::name() const
{
    std::string shown = kStartNameDelimiter + m_name + kEndNameDelimiter;
    if (m_readOnly)
        shown += kParamterSeparator + kReadOnlyMarker;
    return shown;
}

std::string Parameter::indexedName(const std::string& kind, size_t index)
{
    return index == 0 ? kind : kind + std::to_string(index);
}

std::string ComposeHelpString(const std::vector<Parameter>& parameters)
{
    std::string text;
    std::string expansions;
    for (const auto& p : parameters) {
        if (!text.empty())
            text += kParamterSeparator;
        text += p.name();
        if (!p.expansion().empty()) {
            if (!expansions.empty())
                expansions += kParamterSeparator;
            expansions += p.expansion();
        }
    }
    if (!expansions.empty())
        text += kExpansionDelimiter + expansions;
    return text;
}

BooleanParameter::BooleanParameter(size_t index, TagEncoder::BoolFormat format)
    : Parameter(indexedName("boolean", index))
{
    m_expansion = name() + kAssignmentDelimiter + kStartNameDelimiter + TagEncoder::encode(true, format)
        + kOptionalityDelimiter + TagEncoder::encode(false, format) + kEndNameDelimiter + kExpandedSyntaxDelimiter;
}

IntegerParameter::IntegerParameter(long long minimum, long long maximum, size_t index)
    : Parameter(indexedName("integer", index))
{
    if (minimum != 0 || maximum != 0)
        m_expansion = name() + kAssignmentDelimiter + kStartNameDelimiter + std::to_string(minimum) + ".."
            + std::to_string(maximum) + kEndNameDelimiter + kExpandedSyntaxDelimiter;
}

} // namespace Help
} // namespace BlockProtocol
