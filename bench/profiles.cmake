# Writing and reading a profile the size of a large switcher's (every macro slot full), with
# xmllint --noout on the same file as the reference.
if(TARGET control_profiles)
  ixor_benchmark(bench_profiles
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/profiles_bench.cpp
    LIBS control_profiles)
endif()
