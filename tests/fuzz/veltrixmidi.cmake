# Surface functions, switcher reports and configuration changes through the Veltrix mixer's
# surface binding over the generated library fakes.
find_package(Qt5 COMPONENTS Core REQUIRED)
if(TARGET control_api_fakes)
  ixor_fuzz(fuzz_veltrix_midi
    SOURCES ${PROJECT_SOURCE_DIR}/tests/control/control/fuzz_veltrix_midi.cpp
    LIBS control_midi control_api Qt5::Core
    CORPUS ${PROJECT_SOURCE_DIR}/tests/control/control/veltrix_midi_corpus)
  add_dependencies(fuzz_veltrix_midi control_api_fakes)
  target_include_directories(fuzz_veltrix_midi PRIVATE ${PROJECT_SOURCE_DIR}/tests/control/api
                             ${PROJECT_SOURCE_DIR}/tests/control/control ${CMAKE_BINARY_DIR}/tests/control/api)
endif()
