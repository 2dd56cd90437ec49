# How the sanitizer trees link and archive (their programs are several times the plain tree's).
#
# Every check of the undefined-behaviour sanitizer leaves a record in .data that the address
# sanitizer guards and describes in turn, each with pointers that a position-independent program
# relocates at start: a test program carries about a third of its size in relative relocations.
# Packed (DT_RELR, glibc 2.36 and binutils 2.38 on) they take a few bytes per page of pointers.
# gold, which the plain tree links with, does not write them.
if(IXOR_SANITIZE)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" IXOR_HAVE_PACK_RELATIVE_RELOCS)
  if(IXOR_HAVE_PACK_RELATIVE_RELOCS)
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
endif()

# The internal static libraries are thin archives there: they name the objects beside them
# instead of holding a second copy, and the linker reads the same members.
if(IXOR_SANITIZE)
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
endif()


# In the sanitizer trees the test programs take the internal libraries as shared libraries: every
# internal static library has a shared twin under testlibs/ (its archive linked whole), and the
# test programs link the twins in place of the archives. The 300 test programs then carry their
# own code only, where each held an instrumented copy of every library it reaches. The
# deliverables, the plug-ins and the simulated drivers link the static libraries as before, so
# each module keeps its private copies. Libraries built with hidden symbols get no twin (their
# users keep a copy each); the libraries of a dependency cycle share one twin.
#
# No test program and no twin may link an archive whose twin it also links: the linker would take
# members from both (a global registered twice, a static object destroyed twice). So each
# library, static, interface or object, has a stand-in for the test programs, ixor_tl_<lib>: an
# interface library with the same usage requirements that links the twin (or, without a twin, the
# archive by its path) and the stand-ins of what the library links. A twin links its archives
# whole and the stand-ins of its libraries' own dependencies (ixor_td_<lib>). Stand-ins are made
# at the end of their library's folder, where the names it links (the folder's imported targets)
# are known.
if(IXOR_SANITIZE AND NOT IXOR_FUZZ)
  set(IXOR_TWINS_DEFAULT ON)
else()
  set(IXOR_TWINS_DEFAULT OFF)
endif()
option(IXOR_TEST_SHARED_TWINS "Test programs link the internal libraries as shared libraries"
       ${IXOR_TWINS_DEFAULT})
set(IXOR_CYCLIC_INTERNALS
  control_switching control_sidebar_column control_sidebar_timepalettes control_recording_palettes)
set(IXOR_STAND_IN_PROPERTIES
  INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
  COMPILE_FEATURES LINK_OPTIONS LINK_DIRECTORIES LINK_DEPENDS POSITION_INDEPENDENT_CODE SOURCES
  PRECOMPILE_HEADERS)

# Schedules the stand-ins of the current folder's libraries (once per folder).
function(ixor_schedule_stand_ins)
  if(NOT IXOR_TEST_SHARED_TWINS)
    return()
  endif()
  get_property(scheduled DIRECTORY PROPERTY IXOR_STAND_INS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY IXOR_STAND_INS_SCHEDULED TRUE)
    cmake_language(DEFER CALL ixor_make_folder_stand_ins)
  endif()
endfunction()

# Whether <lib> is a library that gets a stand-in (the library itself, alias resolved, into
# <out_var>; empty otherwise).
function(ixor_stand_in_library lib out_var)
  set(result)
  if(TARGET ${lib})
    get_target_property(aliased ${lib} ALIASED_TARGET)
    if(aliased)
      set(lib ${aliased})
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(type ${lib} TYPE)
    if(NOT imported AND type MATCHES "^(STATIC|INTERFACE|OBJECT)_LIBRARY$"
       AND NOT lib MATCHES "^ixor_(t[ld]_|test_pch_|library_pch_|test_program_rules$)")
      set(result ${lib})
    endif()
  endif()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# The link item the test programs link in place of <item>, into <out_var>. A name that is no
# target yet (a library of a later folder, or a plain system library) becomes the stand-in if one
# exists when the build is generated.
function(ixor_stand_in_item item out_var)
  set(result "${item}")
  if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
    ixor_stand_in_item("${CMAKE_MATCH_1}" inner)
    set(result "$<LINK_ONLY:${inner}>")
  elseif(item MATCHES "^[A-Za-z0-9_.+-]+$" AND NOT item MATCHES "^-")
    if(TARGET ${item})
      ixor_stand_in_library(${item} lib)
      if(lib)
        set(result ixor_tl_${lib})
      endif()
    else()
      set(result "$<IF:$<TARGET_EXISTS:ixor_tl_${item}>,ixor_tl_${item},${item}>")
    endif()
  endif()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# Whether the link item <item> names a library of <twin>.
function(ixor_item_in_twin item twin out_var)
  set(result FALSE)
  if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
    set(item "${CMAKE_MATCH_1}")
  endif()
  if(twin STREQUAL "ixor_cycle_shared" AND item IN_LIST IXOR_CYCLIC_INTERNALS)
    set(result TRUE)
  endif()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The stand-in of <lib> (and, for a library with a twin, the stand-in of its own dependencies).
function(ixor_make_stand_in lib)
  if(TARGET ixor_tl_${lib})
    return()
  endif()
  get_target_property(type ${lib} TYPE)
  set(twin)
  if(type STREQUAL "STATIC_LIBRARY")
    get_property(internal_libs GLOBAL PROPERTY IXOR_INTERNAL_STATIC_LIBS)
    get_target_property(visibility ${lib} CXX_VISIBILITY_PRESET)
    if(lib IN_LIST internal_libs AND NOT visibility STREQUAL "hidden")
      if(lib IN_LIST IXOR_CYCLIC_INTERNALS)
        set(twin ixor_cycle_shared)
      else()
        set(twin ${lib}_shared)
      endif()
      set_property(GLOBAL PROPERTY IXOR_TWIN_${lib} ${twin})
      get_property(twins GLOBAL PROPERTY IXOR_TWINS)
      if(NOT twin IN_LIST twins)
        set_property(GLOBAL APPEND PROPERTY IXOR_TWINS ${twin})
      endif()
      set_property(GLOBAL APPEND PROPERTY IXOR_TWIN_MEMBERS_${twin} ${lib})
    endif()
  endif()

  add_library(ixor_tl_${lib} INTERFACE)
  foreach(property IN LISTS IXOR_STAND_IN_PROPERTIES)
    get_property(set TARGET ${lib} PROPERTY INTERFACE_${property} SET)
    if(set)
      get_target_property(value ${lib} INTERFACE_${property})
      set_property(TARGET ixor_tl_${lib} PROPERTY INTERFACE_${property} "${value}")
    endif()
  endforeach()
  set(links)
  if(twin)
    list(APPEND links ${twin})
  elseif(type STREQUAL "STATIC_LIBRARY")
    list(APPEND links "$<TARGET_FILE:${lib}>")
    add_dependencies(ixor_tl_${lib} ${lib})
  endif()
  get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
  if(interface)
    foreach(item IN LISTS interface)
      if(twin AND item MATCHES "^\\$<TARGET_OBJECTS:")
        # Linked into the twin once.
        set_property(GLOBAL APPEND PROPERTY IXOR_TWIN_OBJECTS_${twin} "${item}")
        continue()
      endif()
      ixor_stand_in_item("${item}" mapped)
      list(APPEND links "${mapped}")
    endforeach()
  endif()
  set_property(TARGET ixor_tl_${lib} PROPERTY INTERFACE_LINK_LIBRARIES "${links}")

  if(twin)
    set(deps)
    get_target_property(direct ${lib} LINK_LIBRARIES)
    if(direct)
      foreach(item IN LISTS direct)
        ixor_item_in_twin("${item}" "${twin}" own)
        if(NOT own)
          ixor_stand_in_item("${item}" mapped)
          list(APPEND deps "${mapped}")
        endif()
      endforeach()
    endif()
    add_library(ixor_td_${lib} INTERFACE)
    set_property(TARGET ixor_td_${lib} PROPERTY INTERFACE_LINK_LIBRARIES "${deps}")
  endif()
endfunction()

# The stand-ins of the libraries that <dir> (the current folder by default) defines.
function(ixor_make_folder_stand_ins)
  if(ARGC GREATER 0)
    set(dir ${ARGV0})
  else()
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    ixor_stand_in_library(${target} lib)
    if(lib)
      ixor_make_stand_in(${lib})
    endif()
  endforeach()
endfunction()

# Every folder of the build below <dir> (itself included), into <out_var>.
function(ixor_folders_below dir out_var)
  set(found ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    ixor_folders_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Called once every library and test program exists: the twins, and the test programs' links.
function(ixor_finish_shared_test_libs)
  if(NOT IXOR_TEST_SHARED_TWINS)
    return()
  endif()
  # The libraries of folders that scheduled no stand-ins get them here; the names they link must
  # be known here too.
  ixor_folders_below(${CMAKE_SOURCE_DIR} folders)
  foreach(dir IN LISTS folders)
    get_property(scheduled DIRECTORY ${dir} PROPERTY IXOR_STAND_INS_SCHEDULED)
    if(NOT scheduled)
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        ixor_stand_in_library(${target} lib)
        if(lib AND NOT TARGET ixor_tl_${lib})
          get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
          get_target_property(direct ${lib} LINK_LIBRARIES)
          foreach(item IN LISTS interface direct)
            if(item MATCHES "::" AND NOT item MATCHES "^::@" AND NOT TARGET ${item})
              message(FATAL_ERROR "${lib} links ${item}, which is not known at the top: call "
                                  "ixor_schedule_stand_ins() in ${dir}")
            endif()
          endforeach()
          ixor_make_stand_in(${lib})
        endif()
      endforeach()
    endif()
  endforeach()

  set(empty ${CMAKE_BINARY_DIR}/testlibs/twin.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// The code of a test library's twin is its static library's.\n")
  endif()
  get_property(twins GLOBAL PROPERTY IXOR_TWINS)
  foreach(twin IN LISTS twins)
    get_property(own GLOBAL PROPERTY IXOR_TWIN_MEMBERS_${twin})
    get_property(objects GLOBAL PROPERTY IXOR_TWIN_OBJECTS_${twin})
    set(archives)
    set(deps)
    foreach(lib IN LISTS own)
      list(APPEND archives "$<TARGET_FILE:${lib}>")
      list(APPEND deps ixor_td_${lib})
    endforeach()
    add_library(${twin} SHARED ${empty})
    set_target_properties(${twin} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlibs)
    add_dependencies(${twin} ${own})
    target_link_libraries(${twin} PRIVATE
      "-Wl,--whole-archive" ${archives} "-Wl,--no-whole-archive" ${objects} ${deps})
  endforeach()

  get_property(tests GLOBAL PROPERTY IXOR_TEST_PROGRAMS)
  foreach(test IN LISTS tests)
    get_target_property(linked ${test} LINK_LIBRARIES)
    set(links)
    foreach(item IN LISTS linked)
      ixor_stand_in_library("${item}" lib)
      if(lib)
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "OBJECT_LIBRARY")
          # Linked directly, an object library's objects go into the program.
          list(APPEND links "$<TARGET_OBJECTS:${lib}>")
        endif()
        list(APPEND links ixor_tl_${lib})
      else()
        list(APPEND links "${item}")
      endif()
    endforeach()
    set_property(TARGET ${test} PROPERTY LINK_LIBRARIES "${links}")
  endforeach()
endfunction()
