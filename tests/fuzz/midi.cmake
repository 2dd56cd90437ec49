# MIDI messages from a control surface through the Mackie Control map.
ixor_fuzz(fuzz_midi_map
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/control/fuzz_midi_map.cpp
  LIBS control_midi
  CORPUS ${PROJECT_SOURCE_DIR}/tests/control/control/midi_corpus)
