# The upstream key palettes against the simulated switcher through the library loaded at run
# time, on the offscreen platform.
ixor_gtest(control_sidebar_upstreamkey_test
  SOURCES
    upstreamkey_main.cpp
    upstreamkey_support.h
    upstreamkey_model.cpp
    upstreamkey_palette.cpp
    upstreamkey_picker.cpp
    upstreamkey_flylimits.cpp
  LIBS control_sidebar_upstreamkey sim_switcher platform_paths Qt5::Test ${CMAKE_DL_LIBS}
  LABELS integration gui
  TIMEOUT 120)
target_compile_definitions(control_sidebar_upstreamkey_test PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
add_dependencies(control_sidebar_upstreamkey_test VynSwitcherAPI)
