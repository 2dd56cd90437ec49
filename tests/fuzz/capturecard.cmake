# Capture-card encoder settings: encoding-parameter texts and 'esds' answers.
ixor_fuzz(fuzz_capture_card
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_card.cpp
  LIBS medialib_devices
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/capturecard_corpus)
