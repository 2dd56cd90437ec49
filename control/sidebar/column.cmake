# The palette column: its container, the palette model and items, the transition models and the
# transitions palette. They need the switcher wrappers, the settings store and the switching page's
# user model, so they build as their own target rather than in the widget kit.
set(control_sidebar_column_sources
  SidebarContainer.h SidebarContainer.cpp
  SidebarModel.h SidebarModel.cpp SidebarModelItems.h
  SidebarModelTransitions.h SidebarModelTransitions.cpp
  SidebarWidgetTransitions.h SidebarWidgetTransitions.cpp
  SidebarWidgetDVETransition.h SidebarWidgetDVETransition.cpp)
list(TRANSFORM control_sidebar_column_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

get_target_property(control_sidebar_kit_all control_sidebar_kit SOURCES)
list(REMOVE_ITEM control_sidebar_kit_all ${control_sidebar_column_sources})
set_target_properties(control_sidebar_kit PROPERTIES SOURCES "${control_sidebar_kit_all}")

ixor_library(control_sidebar_column STATIC
  SOURCES ${control_sidebar_column_sources}
  INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}
  PUBLIC_LIBS control_sidebar_kit control_api control_settings control_inputsource control_capabilities
              control_switching common_util Qt5::Widgets)
set_target_properties(control_sidebar_column PROPERTIES AUTOMOC ON)
target_link_libraries(control_sidebar_column PUBLIC control_sidebar_timepalettes)
target_link_libraries(control_sidebar_column PUBLIC control_sidebar_videopalettes)
target_link_libraries(control_sidebar_column PUBLIC control_sidebar_upstreamkey)
