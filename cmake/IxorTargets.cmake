# Helpers for libraries, tests and fuzz targets.
#
#   ixor_library(NAME [STATIC|OBJECT|SHARED|MODULE] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                [INCLUDE_DIRS ...])
#   ixor_gtest(NAME SOURCES ... LIBS ... [LABELS unit|integration|gui|threaded ...] [TIMEOUT s])
#   ixor_gtest_variant(NAME VARIANT ENVIRONMENT VAR=value ... [ARGS ...])
#   ixor_fuzz(NAME SOURCES ... LIBS ... [CORPUS dir])

include(IxorUnity)
include(IxorLibraryPch)

function(ixor_library name)
  cmake_parse_arguments(A "STATIC;OBJECT;SHARED;MODULE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_DIRS" ${ARGN})
  set(kind STATIC)
  foreach(k OBJECT SHARED MODULE)
    if(A_${k})
      set(kind ${k})
    endif()
  endforeach()
  add_library(${name} ${kind} ${A_SOURCES})
  if(IXOR_QUICK_BUILD AND kind MATCHES "^(STATIC|OBJECT)$")
    ixor_unity_target(${name})
    ixor_library_pch_target(${name})
  endif()
  if(kind STREQUAL "STATIC")
    set_property(GLOBAL APPEND PROPERTY IXOR_INTERNAL_STATIC_LIBS ${name})
  endif()
  ixor_schedule_stand_ins()
  target_compile_options(${name} PRIVATE ${IXOR_WARNINGS})
  if(A_INCLUDE_DIRS)
    target_include_directories(${name} PUBLIC ${A_INCLUDE_DIRS})
  endif()
  if(A_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  endif()
endfunction()

if(IXOR_BUILD_TESTS AND NOT IXOR_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The test programs labelled "threaded" (the subsystems with threads of their own: transport,
  # transfers, media library, setup devices), which the thread sanitizer's tree builds and runs.
  add_custom_target(ixor_threaded_tests)
  # What every test program runs around its cases: a home of its own under TMPDIR for each case,
  # and each case of a suite whose set-up failed reported failed (tests/support/TestProgramRules.cpp).
  add_library(ixor_test_program_rules OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestProgramRules.cpp)
  target_compile_options(ixor_test_program_rules PRIVATE ${IXOR_WARNINGS})
  target_link_libraries(ixor_test_program_rules PRIVATE GTest::gtest)
endif()
include(IxorTestBuild)

function(ixor_gtest name)
  if(IXOR_FUZZ)
    return()
  endif()
  # SERIAL: the cases run alone, with no other test beside them (real-time roads whose timing a
  # loaded machine upsets). LOCK: the cases never run beside other tests holding the same lock
  # (programs that allow one instance at a time).
  cmake_parse_arguments(A "SERIAL" "TIMEOUT;LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  set(serial)
  if(A_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  if(A_LOCK)
    list(APPEND serial RESOURCE_LOCK ${A_LOCK})
  endif()
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  # IXOR_TEST_LABELS, set in a tests folder, labels every program below it.
  list(APPEND A_LABELS ${IXOR_TEST_LABELS})
  list(REMOVE_DUPLICATES A_LABELS)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # The sanitizer builds run their work 2-10 times slower: the bound on a hang grows with them.
  if(IXOR_SANITIZE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY IXOR_TEST_PROGRAMS ${name})
  ixor_schedule_stand_ins()
  target_compile_options(${name} PRIVATE ${IXOR_WARNINGS})
  target_link_options(${name} PRIVATE ${IXOR_TEST_LINK_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} ixor_test_program_rules GTest::gtest GTest::gmock
                        GTest::gtest_main Threads::Threads)
  if("threaded" IN_LIST A_LABELS)
    add_dependencies(ixor_threaded_tests ${name})
  endif()
  if(IXOR_TEST_SANITIZER_ENV)
    # Test discovery runs the program too (--gtest_list_tests): both go through env with the
    # sanitizer options. Every gtest_discover_tests of the target picks this up.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${IXOR_TEST_SANITIZER_ENV})
  endif()
  # Discovery hands its properties on as a flat list, so a second label would become a property
  # name (and TIMEOUT and ENVIRONMENT would be lost): the first label goes through it, the whole
  # list is set by a CTest file read after the discovered tests.
  list(GET A_LABELS 0 first_label)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${first_label} TIMEOUT ${A_TIMEOUT} ${serial}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # The labels, and the environment with CTest's limit in it (IXOR_TEST_SECONDS: a part of a case
  # run in a process of its own is ended and said before it, tests/support/OwnProcess.h).
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file}
       "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${A_LABELS}\"\n"
       "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;IXOR_TEST_SECONDS=${A_TIMEOUT}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  # Each gtest program is also run whole once (scripts/run-whole-binaries reads this list); a
  # SERIAL program runs there alone too, after the others.
  set(whole_mode parallel)
  if(A_SERIAL)
    set(whole_mode serial)
  endif()
  set_property(GLOBAL APPEND PROPERTY IXOR_GTEST_PROGRAMS
               "${CMAKE_CURRENT_BINARY_DIR}\t$<TARGET_FILE:${name}>\t${whole_mode}")
  # What ixor_gtest_variant registers again.
  set_target_properties(${name} PROPERTIES IXOR_GTEST_LABELS "${A_LABELS}" IXOR_GTEST_TIMEOUT ${A_TIMEOUT}
                        IXOR_GTEST_SERIAL "${serial}" IXOR_GTEST_WHOLE_MODE ${whole_mode})
  # The fixtures folder reaches tests as a compile definition (CTest's list properties cannot
  # carry a second variable through test discovery).
  ixor_test_sources(${name} ${A_SOURCES})
  # Small header-only helpers shared by tests of every area.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
endfunction()

# Registers the cases of gtest program NAME (defined with ixor_gtest in the same folder) once more,
# named VARIANT.<suite>.<case>, with the ENVIRONMENT entries added to the program's own and ARGS
# after each case's command; the program is also run whole once more with them. The environment is
# set by a CTest file read after the discovered tests: discovery's flat property list would split
# it at its ';'.
function(ixor_gtest_variant name variant)
  if(IXOR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "ENVIRONMENT;ARGS" ${ARGN})
  if(NOT A_ENVIRONMENT OR A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ixor_gtest_variant(${name} ${variant}): ENVIRONMENT VAR=value ... only")
  endif()
  foreach(entry IN LISTS A_ENVIRONMENT)
    if(NOT entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*=[^ \t]*$")
      message(FATAL_ERROR "ixor_gtest_variant(${name} ${variant}): '${entry}' is no VAR=value without blanks")
    endif()
  endforeach()
  foreach(arg IN LISTS A_ARGS)
    if(arg MATCHES "[ \t]")
      message(FATAL_ERROR "ixor_gtest_variant(${name} ${variant}): argument '${arg}' has blanks")
    endif()
  endforeach()
  get_target_property(labels ${name} IXOR_GTEST_LABELS)
  get_target_property(timeout ${name} IXOR_GTEST_TIMEOUT)
  get_target_property(serial ${name} IXOR_GTEST_SERIAL)
  if(NOT serial)
    set(serial)
  endif()
  get_target_property(whole_mode ${name} IXOR_GTEST_WHOLE_MODE)
  if(NOT labels)
    message(FATAL_ERROR "ixor_gtest_variant: ${name} is no ixor_gtest program")
  endif()
  list(GET labels 0 first_label)
  set(list_var ${name}_${variant}_TESTS)
  gtest_discover_tests(${name}
    TEST_PREFIX "${variant}."
    TEST_LIST ${list_var}
    EXTRA_ARGS ${A_ARGS}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${first_label} TIMEOUT ${timeout} ${serial})
  set(environment QT_QPA_PLATFORM=offscreen IXOR_TEST_SECONDS=${timeout} ${A_ENVIRONMENT})
  set(property_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_${variant}_properties.cmake)
  file(WRITE ${property_file}
       "if(DEFINED ${list_var})\n  set_tests_properties(\${${list_var}} PROPERTIES\n"
       "    LABELS \"${labels}\" ENVIRONMENT \"${environment}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${property_file})
  list(JOIN A_ENVIRONMENT " " whole_environment)
  list(JOIN A_ARGS " " whole_args)
  set_property(GLOBAL APPEND PROPERTY IXOR_GTEST_PROGRAMS
               "${CMAKE_CURRENT_BINARY_DIR}\t$<TARGET_FILE:${name}>\t${whole_mode}\t${variant}\t${whole_environment}\t${whole_args}")
endfunction()

# Writes gtest-programs.txt in the build tree: one "working folder<TAB>program<TAB>parallel|serial"
# line per gtest program, and per variant one with "<TAB>variant<TAB>VAR=value ...<TAB>args ..." after
# it. Called once the whole tree is configured.
function(ixor_write_gtest_programs)
  get_property(programs GLOBAL PROPERTY IXOR_GTEST_PROGRAMS)
  list(JOIN programs "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/gtest-programs.txt CONTENT "${text}\n")
endfunction()

# A fuzz target is one LLVMFuzzerTestOneInput source. With IXOR_FUZZ (clang) it links libFuzzer and
# runs for a bounded time as a test; in the normal build it links a small driver that replays the
# seed corpus, so every build exercises the parser on the seeds.
set(IXOR_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs under CTest in the fuzz build")
function(ixor_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY IXOR_FUZZ_TARGETS ${name})
  # The helpers shared by tests of every area (tests/support), as the tests find them.
  set(support ${CMAKE_SOURCE_DIR}/tests/support)
  if(IXOR_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${support})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    set(args -max_total_time=${IXOR_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048)
    if(A_CORPUS)
      set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
      file(MAKE_DIRECTORY ${work})
      add_test(NAME fuzz.${name} COMMAND ${name} ${args} ${work} ${A_CORPUS})
    else()
      add_test(NAME fuzz.${name} COMMAND ${name} ${args})
    endif()
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  else()
    add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_include_directories(${name} PRIVATE ${support})
    set_property(GLOBAL APPEND PROPERTY IXOR_TEST_PROGRAMS ${name})
    ixor_schedule_stand_ins()
    target_compile_options(${name} PRIVATE ${IXOR_WARNINGS})
    target_link_options(${name} PRIVATE ${IXOR_TEST_LINK_OPTIONS})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    if(A_CORPUS)
      add_test(NAME fuzzreplay.${name} COMMAND ${name} ${A_CORPUS})
    else()
      add_test(NAME fuzzreplay.${name} COMMAND ${name})
    endif()
    set_tests_properties(fuzzreplay.${name} PROPERTIES LABELS unit TIMEOUT 120)
    if(IXOR_TEST_SANITIZER_ENV)
      set_tests_properties(fuzzreplay.${name} PROPERTIES ENVIRONMENT "${IXOR_TEST_SANITIZER_ENV}")
    endif()
  endif()
endfunction()

# Whether the USB tests over umockdev can be built (its library, and umockdev-wrapper, whose
# preload emulates the devices); where either is missing, configuring says so, once.
function(ixor_umockdev_found out)
  set(${out} FALSE PARENT_SCOPE)
  if(IXOR_FUZZ)
    return()
  endif()
  if(NOT TARGET PkgConfig::UMOCKDEV)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(UMOCKDEV QUIET IMPORTED_TARGET GLOBAL umockdev-1.0)
  endif()
  find_program(UMOCKDEV_WRAPPER umockdev-wrapper)
  if(TARGET PkgConfig::UMOCKDEV AND UMOCKDEV_WRAPPER)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  get_property(said GLOBAL PROPERTY IXOR_UMOCKDEV_SAID)
  if(NOT said)
    set(why "umockdev-wrapper or libumockdev (umockdev-1.0) not found: the USB tests over umockdev are not built (scripts/install-deps installs umockdev and libumockdev-dev)")
    message(WARNING "${why}")
    # A run of the tests says so too, as a failure.
    add_test(NAME usb-umockdev.not_built COMMAND sh -c "echo '${why}' >&2; exit 1")
    set_tests_properties(usb-umockdev.not_built PROPERTIES LABELS usb-umockdev)
    set_property(GLOBAL PROPERTY IXOR_UMOCKDEV_SAID TRUE)
  endif()
endfunction()

# Runs gtest program NAME (built with add_executable by the caller) whole under umockdev-wrapper,
# one such program at a time: one CTest test, and once more as a line of the whole-program list.
# Its cases get homes of their own as every test program's do.
function(ixor_umockdev_test name)
  cmake_parse_arguments(A "" "" "ENVIRONMENT" ${ARGN})
  target_link_libraries(${name} PRIVATE ixor_test_program_rules)
  set(environment ${A_ENVIRONMENT} ASAN_OPTIONS=verify_asan_link_order=0
      TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan-umockdev.supp ${IXOR_TEST_SANITIZER_ENV})
  # CTest would judge the wrapper's exit status alone: the program's own report must say its cases
  # ran, and a hung wrapper is named before CTest's limit.
  set(timeout 120)
  math(EXPR deadline "${timeout} - 20")
  add_test(NAME usb-umockdev.${name}
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/run-suite.sh ${deadline} ${UMOCKDEV_WRAPPER} $<TARGET_FILE:${name}>)
  set_tests_properties(usb-umockdev.${name} PROPERTIES LABELS usb-umockdev RESOURCE_LOCK usb-umockdev TIMEOUT ${timeout}
                       ENVIRONMENT "${environment}")
  list(JOIN environment " " whole_environment)
  set_property(GLOBAL APPEND PROPERTY IXOR_GTEST_PROGRAMS
               "${CMAKE_CURRENT_BINARY_DIR}\t$<TARGET_FILE:${name}>\tserial\tumockdev\tIXOR_WHOLE_WRAPPER=${UMOCKDEV_WRAPPER} ${whole_environment}\t")
endfunction()
