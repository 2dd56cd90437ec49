# The palette column against the simulated switcher through the real library: the tabs and their
# palettes, the remembered state, the shadows, rebinding, the transitions palette, and the upstream
# key palettes on blocks with unequal keyers.
find_package(Qt5 COMPONENTS Core Widgets Test REQUIRED)
ixor_gtest(test_sidebar_column
  SOURCES ${PROJECT_SOURCE_DIR}/tests/support/ButtonTestMain.cpp column_support.h column_tabs.cpp column_transitions.cpp
          column_upstreamkeys.cpp
  LIBS control_sidebar_column sim_switcher platform_paths Qt5::Test ${CMAKE_DL_LIBS}
  LABELS integration gui TIMEOUT 120)
set_target_properties(test_sidebar_column PROPERTIES AUTOMOC ON)
target_compile_definitions(test_sidebar_column PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
add_dependencies(test_sidebar_column VynSwitcherAPI)
