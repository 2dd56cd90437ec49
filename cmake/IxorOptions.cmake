# Compiler launcher, warnings and sanitizers shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # ccache caches compiles that use a precompiled header (the test programs') only when told that
  # the header's macros and __TIME__ cannot differ unseen.
  set(IXOR_CCACHE ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${IXOR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${IXOR_CCACHE})
endif()

# A target's moc step waits only for its own inputs, not for every library the target links: the
# moc'ed headers include no generated header, so the control program's libraries compile side by
# side instead of one level of the link tree after another.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# IXOR_SANITIZE: empty, "address" (ASan+UBSan) or "thread" (TSan).
set(IXOR_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
set(IXOR_SANITIZER_COMPILE_OPTIONS)
set(IXOR_SANITIZER_LINK_OPTIONS)
if(IXOR_SANITIZE STREQUAL "address")
  set(IXOR_SANITIZER_COMPILE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  set(IXOR_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
  # Tests run (and are listed) with leak detection on; what Qt and its platform plug-ins keep at
  # exit is suppressed, nothing of ours.
  set(IXOR_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan-qt.supp)
  set(IXOR_TEST_SANITIZER_ENV
    "LSAN_OPTIONS=suppressions=${IXOR_LSAN_SUPPRESSIONS}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(IXOR_SANITIZE STREQUAL "thread")
  set(IXOR_SANITIZER_COMPILE_OPTIONS -fsanitize=thread -fno-omit-frame-pointer)
  set(IXOR_SANITIZER_LINK_OPTIONS -fsanitize=thread)
  # Races inside the uninstrumented Qt are suppressed, nothing of ours.
  set(IXOR_TSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/tsan-qt.supp)
  set(IXOR_TEST_SANITIZER_ENV "TSAN_OPTIONS=suppressions=${IXOR_TSAN_SUPPRESSIONS}")
elseif(NOT IXOR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "IXOR_SANITIZE must be empty, address or thread")
endif()

if(IXOR_FUZZ)
  # Everything a fuzz target links is instrumented for coverage and checked by ASan+UBSan.
  list(APPEND IXOR_SANITIZER_COMPILE_OPTIONS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  list(APPEND IXOR_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined)
endif()
add_compile_options(${IXOR_SANITIZER_COMPILE_OPTIONS})
add_link_options(${IXOR_SANITIZER_LINK_OPTIONS})

# A program the build itself runs (a generator of sources or resources) is a plain program in
# every tree: it links only outside libraries, and no sanitizer judges the uninstrumented Qt it
# drives (the thread sanitizer stops at Qt's own thread pool).
function(ixor_build_tool target)
  foreach(kind COMPILE LINK)
    get_target_property(options ${target} ${kind}_OPTIONS)
    if(options AND IXOR_SANITIZER_${kind}_OPTIONS)
      list(REMOVE_ITEM options ${IXOR_SANITIZER_${kind}_OPTIONS})
      set_property(TARGET ${target} PROPERTY ${kind}_OPTIONS ${options})
    endif()
  endforeach()
endfunction()

set(IXOR_WARNINGS -Wall -Wextra)

# Debug information goes into .dwo files beside the objects (split DWARF): archives and programs
# carry only skeletons, so the 300 test programs do not each hold a copy of every library's debug
# information, and links read a fraction of the bytes. Every function and datum gets a section of
# its own, so the test programs can drop what they never reach (IXOR_TEST_LINK_OPTIONS).
option(IXOR_SPLIT_DWARF "Debug information in .dwo files beside the objects" ON)
if(IXOR_SPLIT_DWARF AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  add_compile_options(-gsplit-dwarf)
endif()
# The debug information names the clone's files relative to the build folder, the same in every
# clone: ccache serves a fresh clone objects compiled in another (CCACHE_NOHASHDIR), whose paths
# would name that other clone. gdb run in the build folder finds the sources and .dwo files.
file(RELATIVE_PATH IXOR_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
if(IXOR_SOURCE_FROM_BUILD STREQUAL "")
  set(IXOR_SOURCE_FROM_BUILD .)
endif()
add_compile_options(-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=${IXOR_SOURCE_FROM_BUILD}
                    -fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)
# What debug information stays in objects, .dwo files and linked files is compressed (the name
# indexes that split DWARF adds shrink tenfold); gdb, the sanitizers and addr2line read it as is.
add_compile_options(-gz)
add_link_options(LINKER:--compress-debug-sections=zlib)
# gold links these programs in a third of the time ld.bfd takes. The sanitizer trees keep ld.bfd:
# their check data names classes from code that the test programs drop unused, which ld.bfd
# forgives along with the dropped code and gold does not.
option(IXOR_GOLD "Link with gold where it is installed" ON)
find_program(IXOR_LD_GOLD ld.gold)
if(IXOR_GOLD AND IXOR_LD_GOLD AND NOT IXOR_SANITIZE AND NOT IXOR_FUZZ)
  add_link_options(-fuse-ld=gold)
endif()
add_compile_options(-ffunction-sections -fdata-sections)
# The sanitizer trees keep line tables only (enough for every stack trace; test code has them in
# every tree, see tests/CMakeLists.txt); the shipped programs of the plain tree keep full debug
# information.
if(IXOR_SANITIZE OR IXOR_FUZZ)
  add_compile_options(-g1)
endif()
# The sanitizer and fuzz trees optimise with -O1, as the sanitizers advise: their checks keep
# finding what they find, stack traces stay exact, and the code compiles in two thirds of the time.
if(IXOR_SANITIZE OR IXOR_FUZZ)
  add_compile_options(-O1)
endif()
set(IXOR_TEST_LINK_OPTIONS -Wl,--gc-sections)
