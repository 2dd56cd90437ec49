#pragma once

// The switcher plug-in's product table, keyed by USB product id, and the static questions the
// rest of the plug-in asks of it: which models it takes, how they are shown, which firmware it
// carries, and over which connection (mask bits 1 USB, 2 network, 4 the unit's own front
// panel; language bit 8: a change restarts the unit) each setting may change. The tables are
// built when the library loads and only read afterwards. Lookups other than IsModelSupported,
// IsDeprecated and DeprecatedMaxVersion need a listed id (std::out_of_range otherwise).
#include "DeviceModel.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

enum class IxorCategory : int { Switcher = 1, Panel = 2 };

struct IxorDeviceCapabilities {
    ModelInfo modelInfo;
    QString manualName;
    QString displayManualName;
    IxorCategory category;
    int bonjourFlags;
    int networkInfoFlags;
    int languageFlags;
    int panelSettingsFlags;
    int controlAppFlags;
    bool hasDHCP;
    bool displayDNSAllowed;
    bool hasTethering;
    bool canRecordOrStream;
    bool hasSwitchingModes;
};

struct CategoryDefinition {
    QString className;
    QString shortName;
};

class IxorKavoDeviceHelper {
public:
    enum SwitchingMode : uint32_t { CutBus = 0, ProgramPreview = 1 };

    static const QString kSwitcherModelShortName;
    static const QString kPanelModelShortName;
    static const QString kPrefix;
    static const QString kInvalidDeprecatedMaxVersion;

    // The product rows, in ascending product id (the documented table of the source).
    static const std::map<unsigned short, IxorDeviceCapabilities>& supportedProducts();

    static ProductMap GetSupportedProductMap();
    static bool IsModelSupported(unsigned short productId);
    static int ConnectionTypeToConnectionFlags(ConnectionType type);
    static bool IsCategorySwitcher(unsigned short productId);
    static bool IsCategoryPanel(unsigned short productId);
    static QString CategoryName(unsigned short productId, bool capitalised);
    static bool IsDeprecated(unsigned short productId);
    static QString DeprecatedMaxVersion(unsigned short productId);
    static int BonjourFlags(unsigned short productId);
    static int NetworkInfoFlags(unsigned short productId);
    static int LanguageFlags(unsigned short productId);
    static int PanelSettingsFlags(unsigned short productId);
    static int ControlAppFlags(unsigned short productId);
    static QString ManualName(unsigned short productId);
    static QString DisplayManualName(unsigned short productId);
    static bool HasDHCP(unsigned short productId);
    static bool DisplayDNSAllowed(unsigned short productId);
    static bool HasTethering(unsigned short productId);
    static bool CanRecordOrStream(unsigned short productId);
    static std::vector<std::pair<SwitchingMode, QString>> GetAvailableSwitchingMode(unsigned short productId);
    // Removes a leading "Corvane " (case-sensitive) in place; returns the result.
    static QString stripCorvanePrefix(QString& name);
};

namespace IxorKavo {
// One copy of the product map, made on first use.
const ProductMap& GetSupportedProductMap();
} // namespace IxorKavo
