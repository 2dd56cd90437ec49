// The model rules of a legacy unit: which product a DNS-SD TXT name or a product id stands for,
// its display name and category, and the highest hardware version the carried firmware supports.
// The rows live in VynLegacyProducts.h; everything here is static and needs no device object.
#pragma once

#include <QString>

#include <cstdint>

class VisibleIxor {
public:
    enum Category : uint32_t { Switcher = 0, Panel = 1, GPITally = 2 };

    // The product id of the model that accepts this TXT name (exact case); 0 when none does.
    static uint16_t modelForName(const QString& name);
    // The display name without the maker word; empty for an unknown id.
    static QString nameForModel(uint16_t productId);
    // Removes a leading "Corvane " (exact case) and answers the text.
    static QString stripCorvanePrefix(QString& text);
    // 1 panel, 2 GPI/tally interface, 0 everything else.
    static uint32_t categoryForModel(uint16_t productId);
    // "switcher", "panel" or the interface's product name, translated; empty outside the table.
    static QString getCategoryName(uint16_t productId);
    // The model's image resource ("" for an unknown id); the thumbnail adds "Thumb".
    static QString imageForModel(uint16_t productId);
    static bool isXmegaModel(uint16_t productId);
    static bool hasLanguageBlob(uint16_t productId);
    static bool hasOnDeviceFontRendering(uint16_t productId);
    // True for every product outside the table.
    static bool mustBeRebootedAfterNetworkUpdate(uint16_t productId);
    // An update is allowed when the supported version is at least the unit's, or none is known.
    static bool updatePermitted(uint16_t productId, uint16_t deviceVersion);
};

// The highest supported device version of a product; false (version untouched) outside the table.
bool GetDeviceVersion(unsigned short productId, unsigned short* version);
