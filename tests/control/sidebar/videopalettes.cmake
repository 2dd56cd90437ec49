# The video palettes (colour generators, downstream keys, fade to black, Tessara, media players):
# the layout presets alone, and the palettes with their models against the simulated switcher
# through the library loaded at run time.
ixor_gtest(control_sidebar_videopalettes_presets
  SOURCES test_vp_presets.cpp
  LIBS control_sidebar_videopalettes
  LABELS unit TIMEOUT 30)

ixor_gtest(control_sidebar_videopalettes_sim
  SOURCES
    test_vp_main.cpp
    VideoPalettesTestSupport.h
    test_vp_colour_dsk.cpp
    test_vp_ftb_media.cpp
    test_vp_tessara.cpp
    test_vp_contents.cpp
  LIBS control_sidebar_videopalettes control_sidebar_column sim_switcher platform_paths Qt5::Test ${CMAKE_DL_LIBS}
  LABELS integration gui TIMEOUT 120)
target_compile_definitions(control_sidebar_videopalettes_sim PRIVATE IXOR_API_MODULE="$<TARGET_FILE:VynSwitcherAPI>")
add_dependencies(control_sidebar_videopalettes_sim VynSwitcherAPI)
