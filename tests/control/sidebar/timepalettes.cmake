# The time code, duration, disk recorder and display clock palettes: the value type and widgets
# alone, and the models and palettes against the simulated switcher through the library loaded at
# run time, every timer driven by a hand-moved clock.
ixor_gtest(control_sidebar_timepalettes_test
  SOURCES timepalettes_main.cpp timepalettes_timecode.cpp
  LIBS control_sidebar_timepalettes Qt5::Test
  LABELS gui
  TIMEOUT 60)
