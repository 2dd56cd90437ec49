# The colour generators, downstream keys, fade to black, Tessara and media players palettes with
# their models: a library of their own over the palette kit and the API wrappers.
set(videopalettes_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarColourGenerators.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarColourGenerators.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarDownstreamKeys.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarDownstreamKeys.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarFadeToBlack.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarFadeToBlack.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarMediaPlayers.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarMediaPlayers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTessara.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTessara.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTessaraModel.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTessaraModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TessaraLayoutPresets.h
  ${CMAKE_CURRENT_SOURCE_DIR}/TessaraLayoutPresets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/VideoPaletteContents.h
  ${CMAKE_CURRENT_SOURCE_DIR}/VideoPaletteContents.cpp)
# The kit collects every source of this folder: these are not the kit's.
list(REMOVE_ITEM control_sidebar_kit_sources ${videopalettes_sources})

ixor_library(control_sidebar_videopalettes STATIC
  SOURCES ${videopalettes_sources}
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
  PUBLIC_LIBS control_sidebar_kit control_api control_inputsource control_shell common_videomodes
              common_util Qt5::Widgets)
set_target_properties(control_sidebar_videopalettes PROPERTIES AUTOMOC ON)
