#include "APICallback.h"

#include <QMetaType>

namespace APIMetaTypes {

void registerU32(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        qRegisterMetaType<uint32_t>(name);
}

void registerI64(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        qRegisterMetaType<int64_t>(name);
}

void registerU8(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        qRegisterMetaType<uint8_t>(name);
}

void registerU16(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        qRegisterMetaType<uint16_t>(name);
}

} // namespace APIMetaTypes
