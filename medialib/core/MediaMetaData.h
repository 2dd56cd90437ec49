// The clip metadata store: an ordered map of wide-string keys to wide-string values ("MediaLib:"
// private keys and XMP property paths), with typed access through Boost's lexical casts, whose
// conversion rules are part of the contract: getValue throws boost::bad_lexical_cast on a text
// that does not convert. An empty text counts as absent. No lock: one owner writes it.
#pragma once

#include <map>
#include <string>

namespace MediaLib {

class MetaDataStore {
public:
    // For T of bool, unsigned short, unsigned int, long long, unsigned long long, std::wstring.
    template <typename T>
    void setValue(const std::wstring& key, const T& value);
    // For T of bool, unsigned short, unsigned int, unsigned long long.
    template <typename T>
    T getValue(const std::wstring& key, const T& defaultValue) const;

    bool hasKey(const std::wstring& key) const { return mValues.count(key) != 0; }
    const std::map<std::wstring, std::wstring>& values() const { return mValues; }

private:
    std::map<std::wstring, std::wstring> mValues;
};

} // namespace MediaLib
