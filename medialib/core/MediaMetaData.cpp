#include "MediaMetaData.h"

#include <boost/lexical_cast.hpp>

namespace MediaLib {

template <typename T>
void MetaDataStore::setValue(const std::wstring& key, const T& value)
{
    mValues[key] = boost::lexical_cast<std::wstring>(value);
}

template <>
void MetaDataStore::setValue<std::wstring>(const std::wstring& key, const std::wstring& value)
{
    mValues[key] = value;
}

template <typename T>
T MetaDataStore::getValue(const std::wstring& key, const T& defaultValue) const
{
    auto it = mValues.find(key);
    if (it == mValues.end() || it->second.empty())
        return defaultValue;
    return boost::lexical_cast<T>(it->second);
}

template void MetaDataStore::setValue<bool>(const std::wstring&, const bool&);
template void MetaDataStore::setValue<unsigned short>(const std::wstring&, const unsigned short&);
template void MetaDataStore::setValue<unsigned int>(const std::wstring&, const unsigned int&);
template void MetaDataStore::setValue<long long>(const std::wstring&, const long long&);
template void MetaDataStore::setValue<unsigned long long>(const std::wstring&, const unsigned long long&);
template bool MetaDataStore::getValue<bool>(const std::wstring&, const bool&) const;
template unsigned short MetaDataStore::getValue<unsigned short>(const std::wstring&, const unsigned short&) const;
template unsigned int MetaDataStore::getValue<unsigned int>(const std::wstring&, const unsigned int&) const;
template unsigned long long MetaDataStore::getValue<unsigned long long>(const std::wstring&,
                                                                        const unsigned long long&) const;

} // namespace MediaLib
