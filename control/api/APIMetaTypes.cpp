/*
 * Pairs each type name used in signals with the C++ type behind it in one table, and makes these
 * names known to Qt. registerAll() walks the table once per process: it checks a name against what
 * Qt already holds, resolves the type, and adds an alias where the name is still free. entries()
 * reads the same table but adds no aliases. A new name needs one more row and no other change
 * here.
 */
#include "APIMetaTypes.h"

#include "APIMacro.h"
#include "APIMediaPool.h"

#include <QPersistentModelIndex>
#include <QVector>

#include <cstdint>
#include <mutex>

class IVynSwitcherFrame;
class IVynSwitcherAudio;

namespace {

struct Row {
    const char* name;
    // A function pointer rather than an id, so building the table registers nothing with Qt; the
    // type is resolved when a caller runs id().
    int (*id)();
    // Compared with the size of whatever type Qt already holds under the name, which can reveal a
    // clash before id() runs.
    int size;
    bool ownName; // the name is the type's own: resolving the type registers it
};

template <class T>
int idOf()
{
    return qMetaTypeId<T>();
}

// ROW gives a name that stands for another type, as VynSwitcherInputId does for int64_t, while OWN
// takes the name from the type's own spelling. QList<uint32_t> is a ROW because Qt builds a list's
// name from its element's registered name, uint.
#define ROW(T, name) {name, &idOf<T>, int(sizeof(T)), false}
#define OWN(T) {#T, &idOf<T>, int(sizeof(T)), true}

// Start-up order first, then the names only the wrappers' signals use.
const Row kRows[] = {
    ROW(uint32_t, "VynSwitcherMediaPlayerSourceType"),
    ROW(uint32_t, "VynSwitcherConnectToFailure"),
    ROW(int64_t, "VynSwitcherInputId"),
    ROW(uint32_t, "uint32_t"),
    ROW(int32_t, "int32_t"),
    OWN(COMPtr<IVynSwitcher>),
    OWN(COMPtr<IVynSwitcherFrame>),
    OWN(COMPtr<IVynSwitcherAudio>),
    ROW(uint32_t, "VynSwitcherMediaPoolEventType"),
    OWN(VynSwitcherHash),
    OWN(QPersistentModelIndex),
    OWN(QVector<double>),
    ROW(uint32_t, "VynSwitcherBorderBevelOption"),
    ROW(uint32_t, "VynSwitcherRecordAVState"),
    ROW(uint32_t, "VynSwitcherStreamRTMPState"),
    ROW(uint32_t, "VynSwitcherRecordAVError"),
    ROW(uint32_t, "VynSwitcherStreamRTMPError"),
    ROW(uint32_t, "VynSwitcherRecordDiskId"),
    ROW(uint32_t, "VynSwitcherRecordDiskStatus"),

    ROW(uint8_t, "uint8_t"),
    ROW(uint16_t, "uint16_t"),
    ROW(QList<uint32_t>, "QList<uint32_t>"),
    OWN(COMPtr<IVynSwitcherTransferMacro>),
    ROW(int64_t, "VynSwitcherAudioInputId"),
    ROW(int64_t, "VynSwitcherQuadrelClipId"),
    ROW(int64_t, "VynSwitcherVeltrixAudioSourceId"),
    ROW(uint32_t, "VynSwitcher3GSDIOutputLevel"),
    ROW(uint32_t, "VynSwitcherAudioMixOption"),
    ROW(uint32_t, "VynSwitcherDVETransitionStyle"),
    ROW(uint32_t, "VynSwitcherDisplayClockMode"),
    ROW(uint32_t, "VynSwitcherDisplayClockState"),
    ROW(uint32_t, "VynSwitcherDownConversionMethod"),
    ROW(uint32_t, "VynSwitcherExternalPortType"),
    ROW(uint32_t, "VynSwitcherFlyKeyFrame"),
    ROW(uint32_t, "VynSwitcherKeyType"),
    ROW(uint32_t, "VynSwitcherMacroPoolEventType"),
    ROW(uint32_t, "VynSwitcherMacroRecordStatus"),
    ROW(uint32_t, "VynSwitcherMacroRunStatus"),
    ROW(uint32_t, "VynSwitcherMixMinusOutputAudioMode"),
    ROW(uint32_t, "VynSwitcherMultiViewLayout"),
    ROW(uint32_t, "VynSwitcherNetworkInterfaceType"),
    ROW(uint32_t, "VynSwitcherPatternStyle"),
    ROW(uint32_t, "VynSwitcherQuadrelConnectionStatus"),
    ROW(uint32_t, "VynSwitcherQuadrelErrorType"),
    ROW(uint32_t, "VynSwitcherQuadrelPlayerState"),
    ROW(uint32_t, "VynSwitcherQuadrelStorageMediaState"),
    ROW(uint32_t, "VynSwitcherSerialPortFunction"),
    ROW(uint32_t, "VynSwitcherStingerTransitionSource"),
    ROW(uint32_t, "VynSwitcherTessaraArtOption"),
    ROW(uint32_t, "VynSwitcherTimeCodeMode"),
    ROW(uint32_t, "VynSwitcherTransitionSelection"),
    ROW(uint32_t, "VynSwitcherTransitionStyle"),
    ROW(uint32_t, "VynSwitcherVeltrixAudioAnalogInputLevel"),
    ROW(uint32_t, "VynSwitcherVeltrixAudioEqualizerBandFrequencyRange"),
    ROW(uint32_t, "VynSwitcherVeltrixAudioEqualizerBandShape"),
    ROW(uint32_t, "VynSwitcherVeltrixAudioInputConfiguration"),
    ROW(uint32_t, "VynSwitcherVeltrixAudioMixOption"),
    ROW(uint32_t, "VynSwitcherVideoMode"),
};

#undef ROW
#undef OWN

} // namespace

namespace APIMetaTypes {

void registerAll()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait in call_once, so a caller that returns can
    // rely on the whole table.
    std::call_once(once, [] {
        for (const Row& row : kRows) {
            const int known = QMetaType::type(row.name);
            // Resolving a type whose own name is taken by another would abort inside Qt.
            if (known != QMetaType::UnknownType && row.ownName && QMetaType::sizeOf(known) != row.size)
                qFatal("meta type \"%s\" is already registered as \"%s\"", row.name, QMetaType::typeName(known));
            const int wanted = row.id();
            // Ids are compared, so a name that Qt already holds for the same type passes.
            if (known != QMetaType::UnknownType && known != wanted)
                qFatal("meta type \"%s\" is already registered as \"%s\", not as \"%s\"", row.name,
                       QMetaType::typeName(known), QMetaType::typeName(wanted));
            // Asks Qt again instead of using known, since row.id() may just have added the name.
            // QVector<double> is found now and skipped; VynSwitcherInputId, if new, is still
            // unknown and becomes an alias of the int64_t id.
            if (QMetaType::type(row.name) == QMetaType::UnknownType)
                QMetaType::registerTypedef(row.name, wanted);
        }
    });
}

// Resolving the ids also registers the OWN types if that has not happened yet; the aliases of the
// ROW names are left to registerAll().
std::vector<Entry> entries()
{
    std::vector<Entry> out;
    for (const Row& row : kRows)
        out.push_back({row.name, row.id(), row.size});
    return out;
}

} // namespace APIMetaTypes
