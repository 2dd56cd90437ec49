/*
 * Defines the constant table from camera type to names, initial gain and gain steps. Bodies that
 * share a gain range take it from a named list above the map, while the others spell theirs out
 * inline.
 */
#include "CameraCapabilities.h"

namespace CameraControl {

namespace {

// These lists must stay above the map. Objects in one source file are constructed in order of
// definition, so a list moved below would be copied into the rows before it exists.
const std::vector<int8_t> kStudioGains = {0, 6, 12, 18, 24};
const std::vector<int8_t> kBroadcastGains = {-6, 0, 6, 12, 18, 24};
const std::vector<int8_t> kCompactGains = {6, 12, 18, 24, 30};
const std::vector<int8_t> kCinemaGains = {-6, -3, 0, 3, 6, 9, 12};

} // namespace

// Each row's initial gain is also one of its own steps: the compact rows start at 6, the first
// entry of their list, and the PTZ row at 12, its third. Keep that when editing a row.
const std::map<VynCameraType, CameraCapability> kCameraCapabilites = {
    {kVynCameraTypeGeneric, {"Generic Camera", "Generic", 0, {-12, -6, 0, 6, 12, 18, 24}}},
    {kVynCameraTypeStudioHD, {"Corvane Studio Camera HD", "Studio HD", 0, kStudioGains}},
    {kVynCameraTypeStudio4K, {"Corvane Studio Camera 4K", "Studio 4K", 0, kStudioGains}},
    {kVynCameraTypeStudio4KPlus, {"Corvane Studio Camera 4K Plus", "Studio 4K Plus", 0, kStudioGains}},
    {kVynCameraTypeStudio6K, {"Corvane Studio Camera 6K", "Studio 6K", 0, {-12, -6, 0, 6, 12, 18, 24, 30}}},
    {kVynCameraTypeBroadcastHD, {"Corvane Broadcast Camera HD", "Broadcast HD", 0, kBroadcastGains}},
    {kVynCameraTypeBroadcast4K, {"Corvane Broadcast Camera 4K", "Broadcast 4K", 0, kBroadcastGains}},
    {kVynCameraTypeBroadcastG2, {"Corvane Broadcast Camera 4K G2", "Broadcast G2", 0, kBroadcastGains}},
    {kVynCameraTypeCompactHD, {"Corvane Compact Camera HD", "Compact HD", 6, kCompactGains}},
    {kVynCameraTypeCompact4K, {"Corvane Compact Camera 4K", "Compact 4K", 6, kCompactGains}},
    {kVynCameraTypeCinema4K, {"Corvane Cinema Camera 4K", "Cinema 4K", 0, kCinemaGains}},
    {kVynCameraTypeCinema6K, {"Corvane Cinema Camera 6K", "Cinema 6K", 0, kCinemaGains}},
    {kVynCameraTypeCinema8K, {"Corvane Cinema Camera 8K", "Cinema 8K", 0, {-6, -3, 0, 3, 6, 9}}},
    {kVynCameraTypeMicroHD, {"Corvane Micro Camera HD", "Micro HD", 6, kCompactGains}},
    {kVynCameraTypeMicro4K, {"Corvane Micro Camera 4K", "Micro 4K", 6, kCompactGains}},
    {kVynCameraTypePTZ4K, {"Corvane PTZ Camera 4K", "PTZ 4K", 12, {0, 6, 12, 18, 24, 30, 36}}},
};

} // namespace CameraControl
