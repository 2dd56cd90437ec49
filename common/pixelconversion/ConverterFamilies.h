// The one list of converter families whose rows make up the conversion table. Each family's
// source unit exposes `ConversionEntrySpan NAME()`; a new family adds one line here and nothing
// else. No two families may answer the same request (a unit test checks the whole table).
//
// ConversionsFromCopy holds the two copying rows, "v212" <-> "v216"; the family of those sources
// lists only its "v210" rows.
#pragma once

#define VYN_PC_CONVERTER_FAMILIES(X)  \
    X(ConversionsFromCopy)             \
    X(ConversionsFrom8BGRA)            \
    X(ConversionsFrom8UYVY)            \
    X(ConversionsFrom8UYVYColourspace) \
    X(ConversionsFrom8YUY2)            \
    X(ConversionsFrom8BGRX)            \
    X(ConversionsFrom8RGBA)            \
    X(ConversionsFrom8RGB)             \
    X(ConversionsFrom10BGRA)           \
    X(ConversionsFrom12RGB)            \
    X(ConversionsFrom12RGBStudio)      \
    X(ConversionsFrom16ARGB)           \
    X(ConversionsFromYUVA)             \
    X(ConversionsFromV21x)             \
    X(ConversionsFromARGB)             \
    X(ConversionsFromV210)             \
    X(ConversionsFrom10RGBXBE)         \
    X(ConversionsFrom10RGBXLE)         \
    X(ConversionsFrom10XRGB)
