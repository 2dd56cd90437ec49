# Profile files: the reader and the walk that fills a tree from them, into the sample tree and into
# the root profile built on a fake switcher (test doubles written from the public headers).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB fuzz_profile_api_headers ${PROJECT_SOURCE_DIR}/switcherapi/include/*.h)
set(fuzz_profile_fakes_dir ${CMAKE_CURRENT_BINARY_DIR}/profile_fakes)
add_custom_command(
  OUTPUT ${fuzz_profile_fakes_dir}/FakeInterfaces.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fuzz_profile_fakes_dir}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/control/api/gen_fakes.py
          ${fuzz_profile_fakes_dir}/FakeInterfaces.h ${fuzz_profile_api_headers}
  DEPENDS ${PROJECT_SOURCE_DIR}/tests/control/api/gen_fakes.py ${fuzz_profile_api_headers}
  COMMENT "Writing test doubles of the switcher API interfaces for the profile reader")
add_custom_target(fuzz_profile_fakes DEPENDS ${fuzz_profile_fakes_dir}/FakeInterfaces.h)

ixor_fuzz(fuzz_profile_reader
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/profiles/fuzz_profile_reader.cpp
  LIBS control_profile_tasks
  CORPUS ${PROJECT_SOURCE_DIR}/tests/data/profiles)
add_dependencies(fuzz_profile_reader fuzz_profile_fakes)
target_include_directories(fuzz_profile_reader PRIVATE ${fuzz_profile_fakes_dir}
                           ${PROJECT_SOURCE_DIR}/tests/control/api)
