# Unity builds of the internal libraries: a folder that sets IXOR_QUICK_BUILD ON (it reaches the
# folders below it) builds each of its ixor_library targets in batches of sources compiled as one, which
# parses the shared headers and emits their inline code once per batch instead of once per source.
# A source that cannot share a batch (one of two that define the same internal name, a macro
# left defined, a using-directive at file scope) is found at configure time and compiled alone;
# the unity_sources test checks the batches as they were configured.
#
#   ixor_unity_target(TARGET)    called by ixor_library where IXOR_QUICK_BUILD is set
#   ixor_finish_unity_builds()   called once every library is defined

option(IXOR_UNITY_BUILD "Build the internal libraries of folders that allow it in unity batches" ON)
find_program(IXOR_PYTHON3 python3)
set(IXOR_UNITY_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_unity_sources.py)

function(ixor_unity_target target)
  if(IXOR_UNITY_BUILD AND IXOR_PYTHON3)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its sources, so GCC takes a class of one source with a member of an unnamed
    # namespace's type for a class of a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    set_property(GLOBAL APPEND PROPERTY IXOR_UNITY_TARGETS ${target})
  endif()
endfunction()

function(ixor_finish_unity_builds)
  get_property(targets GLOBAL PROPERTY IXOR_UNITY_TARGETS)
  if(NOT targets)
    return()
  endif()
  set(lines)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "[$<>]" OR NOT source MATCHES "\\.(cpp|cc|cxx|c)$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      # A source its folder keeps out of the batches stays out.
      get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(EXISTS ${path} AND NOT skip)
        list(APPEND lines "${target}\t${path}")
      endif()
    endforeach()
  endforeach()
  set(all ${CMAKE_BINARY_DIR}/unity-candidates.txt)
  set(out ${CMAKE_BINARY_DIR}/unity-alone.txt)
  list(JOIN lines "\n" text)
  file(WRITE ${all} "${text}\n")
  execute_process(COMMAND ${IXOR_PYTHON3} ${IXOR_UNITY_CHECK} --exclusions ${all} ${out}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The unity check failed on ${all}")
  endif()
  file(STRINGS ${out} alone)
  foreach(line IN LISTS alone)
    string(REPLACE "\t" ";" pair "${line}")
    list(GET pair 0 target)
    list(GET pair 1 path)
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    list(REMOVE_ITEM lines "${line}")
  endforeach()
  # What the batches hold, for the test.
  list(JOIN lines "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/unity-sources.txt "${text}\n")
  if(IXOR_BUILD_TESTS)
    add_test(NAME unity_sources COMMAND ${IXOR_PYTHON3} ${IXOR_UNITY_CHECK} ${CMAKE_BINARY_DIR}/unity-sources.txt)
    set_tests_properties(unity_sources PROPERTIES LABELS unit)
  endif()
endfunction()
