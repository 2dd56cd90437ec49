# Time code, duration, disk recorder and display clock palettes: the Timecode type, the time
# displays and entry, their models with a replaceable time source, the paged clip list, the
# transport control and the palettes' contents. Included from this folder's CMakeLists.txt before
# the kit's target is made, so these files stay out of the kit.
set(control_sidebar_timepalettes_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/Timecode.h
  ${CMAKE_CURRENT_SOURCE_DIR}/Timecode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTimeSource.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTimeSource.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTimecodeWidgets.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarTimecodeWidgets.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarModelTimecode.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarModelTimecode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarModelQuadrel.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarModelQuadrel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarClipList.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarClipList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetQuadrelControl.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetQuadrelControl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetQuadrels.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetQuadrels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetSwitcherTimecode.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetSwitcherTimecode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetDisplayClock.h
  ${CMAKE_CURRENT_SOURCE_DIR}/SidebarWidgetDisplayClock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TimePaletteContents.h
  ${CMAKE_CURRENT_SOURCE_DIR}/TimePaletteContents.cpp
)
list(REMOVE_ITEM control_sidebar_kit_sources ${control_sidebar_timepalettes_sources})

ixor_library(control_sidebar_timepalettes STATIC
  SOURCES ${control_sidebar_timepalettes_sources}
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
  PUBLIC_LIBS control_sidebar_kit control_api control_widgets control_shell control_switching common_videomodes
              Qt5::Widgets)
set_target_properties(control_sidebar_timepalettes PROPERTIES AUTOMOC ON)
