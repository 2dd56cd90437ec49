# Surface functions, switcher reports and configuration changes through the Veltrix mixer's
# surface binding over test doubles written from the public headers.
find_package(Qt5 COMPONENTS Core REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB fuzz_veltrix_midi_headers ${PROJECT_SOURCE_DIR}/switcherapi/include/*.h)
set(fuzz_veltrix_midi_fakes ${CMAKE_CURRENT_BINARY_DIR}/veltrix_midi_fakes)
add_custom_command(
  OUTPUT ${fuzz_veltrix_midi_fakes}/FakeInterfaces.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fuzz_veltrix_midi_fakes}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/control/api/gen_fakes.py
          ${fuzz_veltrix_midi_fakes}/FakeInterfaces.h ${fuzz_veltrix_midi_headers}
  DEPENDS ${PROJECT_SOURCE_DIR}/tests/control/api/gen_fakes.py ${fuzz_veltrix_midi_headers}
  COMMENT "Writing test doubles of the switcher API interfaces for the surface binding")
add_custom_target(fuzz_veltrix_midi_fakes DEPENDS ${fuzz_veltrix_midi_fakes}/FakeInterfaces.h)

ixor_fuzz(fuzz_veltrix_midi
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/control/fuzz_veltrix_midi.cpp
  LIBS control_midi control_api Qt5::Core
  CORPUS ${PROJECT_SOURCE_DIR}/tests/control/control/veltrix_midi_corpus)
add_dependencies(fuzz_veltrix_midi fuzz_veltrix_midi_fakes)
target_include_directories(fuzz_veltrix_midi PRIVATE ${fuzz_veltrix_midi_fakes} ${PROJECT_SOURCE_DIR}/tests/control/api
                           ${PROJECT_SOURCE_DIR}/tests/control/control)
