#pragma once

#include "StringUtils.h"
#include "TagCodec.h"

#include <map>
#include <string>
#include <vector>

namespace BlockProtocol {
namespace Help {

extern const std::string kStartNameDelimiter;
extern const std::string kEndNameDelimiter;
extern const std::string kEnumStringDelimiter;
extern const std::string kOptionalityDelimiter;
extern const std::string kExpansionDelimiter;
extern const std::string kAssignmentDelimiter;
extern const std::string kExpandedSyntaxDelimiter;
extern const std::string kParamterSeparator;
extern const std::string kReadOnlyMarker;

// One parameter of a key's help syntax.
class Parameter {
public:
    Parameter(const std::string& name, const std::string& expansion = std::string(), bool readOnly = false)
        : m_name(name)
        , m_expansion(expansion)
        , m_readOnly(readOnly)
    {
    }

    // "<name>", followed by " [read only]" for a read-only parameter.
    std::string name() const;
    const std::string& rawName() const { return m_name; }
    const std::string& expansion() const { return m_expansion; }
    bool readOnly() const { return m_readOnly; }

protected:
    static std::string indexedName(const std::string& kind, size_t index);

    std::string m_name;
    std::string m_expansion;
    bool m_readOnly;
};

std::string ComposeHelpString(const std::vector<Parameter>& parameters);

class BooleanParameter : public Parameter {
public:
    BooleanParameter(size_t index, TagEncoder::BoolFormat format);
};

// "integer", with "<integer> = <min..max>;" as its expansion unless both bounds are 0.
class IntegerParameter : public Parameter {
public:
    IntegerParameter(long long minimum, long long maximum, size_t index);
};

template <typename E>
class EnumParameter : public Parameter {
public:
    EnumParameter(const std::map<std::string, E, case_independent_less>& names, const std::vector<E>& offered, size_t index)
        : Parameter(indexedName("enum", index))
    {
        std::string alternatives;
        for (size_t i = 0; i < offered.size(); ++i) {
            for (const auto& entry : names) {
                if (entry.second == offered[i]) {
                    alternatives += kEnumStringDelimiter + entry.first + kEnumStringDelimiter;
                    if (i + 1 < offered.size())
                        alternatives += kOptionalityDelimiter;
                    break;
                }
            }
        }
        m_expansion = name() + kAssignmentDelimiter + kStartNameDelimiter + alternatives + kEndNameDelimiter
            + kExpandedSyntaxDelimiter;
    }
};

} // namespace Help
} // namespace BlockProtocol
