# The time code, duration, disk recorder and display clock palettes: the value type and widgets
# alone, and the models and palettes against the simulated switcher through the library loaded at
# run time, every timer driven by a hand-moved clock.
ixor_gtest(control_sidebar_timepalettes_test
  SOURCES timepalettes_main.cpp timepalettes_clock.h timepalettes_timecode.cpp timepalettes_transport.cpp
  LIBS control_sidebar_timepalettes Qt5::Test
  LABELS gui
  TIMEOUT 60)

ixor_gtest(control_sidebar_timepalettes_sim
  SOURCES timepalettes_main.cpp timepalettes_support.h timepalettes_models_sim.cpp timepalettes_quadrels_sim.cpp timepalettes_clock_sim.cpp
          timepalettes_items_sim.cpp
  LIBS control_sidebar_timepalettes control_sidebar_column sim_switcher platform_paths Qt5::Test ${CMAKE_DL_LIBS}
  LABELS integration gui
  TIMEOUT 120)
target_compile_definitions(control_sidebar_timepalettes_sim PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
add_dependencies(control_sidebar_timepalettes_sim VynSwitcherAPI)
