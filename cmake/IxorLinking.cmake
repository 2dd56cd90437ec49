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


# In the sanitizer trees each test program takes the internal libraries as shared libraries: every
# static library has a shared twin under testlibs/ (its archive linked whole), and a test links the
# twins of all the libraries it reaches ahead of the archives, which then add nothing. The 300 test
# programs carry their own code only, where each held an instrumented copy of every library it
# reaches. The deliverables, the plug-ins and the simulated drivers link the static libraries as
# before, so each module keeps its private copies. Libraries built with hidden symbols get no twin
# (their users keep a copy each); the libraries of a dependency cycle share one twin.
# Off by default: the linker still takes archive members that a twin defines as well (the address
# sanitizer reports each such global as an ODR violation, and a static object of both copies is
# destroyed twice at exit), so the test programs link the static libraries until that is solved.
option(IXOR_TEST_LIB_TWINS "Test programs link the internal libraries as shared libraries" OFF)
set(IXOR_CYCLIC_INTERNALS
  control_switching control_sidebar_column control_sidebar_timepalettes control_recording_palettes)

# The internal static libraries that <item> (a link item) reaches, itself included, into <out_var>.
function(ixor_reached_internals item out_var)
  set(found)
  if(item MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
    set(item ${CMAKE_MATCH_1})
  endif()
  if(TARGET ${item})
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(NOT imported AND type MATCHES "^(STATIC|INTERFACE)_LIBRARY$")
      get_property(known GLOBAL PROPERTY IXOR_REACHED_${item} SET)
      if(known)
        get_property(found GLOBAL PROPERTY IXOR_REACHED_${item})
      else()
        # Marked first, so that a cycle ends here.
        set_property(GLOBAL PROPERTY IXOR_REACHED_${item} "")
        if(type STREQUAL "STATIC_LIBRARY")
          get_property(internal GLOBAL PROPERTY IXOR_TWIN_${item} SET)
          if(internal)
            list(APPEND found ${item})
          endif()
          get_target_property(deps ${item} LINK_LIBRARIES)
        else()
          set(deps)
        endif()
        get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
        foreach(dep IN LISTS deps interface)
          if(dep AND NOT dep MATCHES "^\\$<TARGET_OBJECTS:")
            ixor_reached_internals(${dep} sub)
            list(APPEND found ${sub})
          endif()
        endforeach()
        list(REMOVE_DUPLICATES found)
        set_property(GLOBAL PROPERTY IXOR_REACHED_${item} "${found}")
      endif()
    endif()
  endif()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# The twins of the libraries in <libs> (without <except>) into <out_var>.
function(ixor_twins_of libs except out_var)
  set(twins)
  foreach(lib IN LISTS libs)
    get_property(twin GLOBAL PROPERTY IXOR_TWIN_${lib})
    if(twin AND NOT twin STREQUAL except)
      list(APPEND twins ${twin})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES twins)
  set(${out_var} "${twins}" PARENT_SCOPE)
endfunction()

# Called once every library and test program exists.
function(ixor_finish_shared_test_libs)
  if(NOT IXOR_TEST_LIB_TWINS)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY IXOR_INTERNAL_STATIC_LIBS)
  set(twins)
  foreach(lib IN LISTS libs)
    get_target_property(visibility ${lib} CXX_VISIBILITY_PRESET)
    if(visibility STREQUAL "hidden")
      continue()
    endif()
    if(lib IN_LIST IXOR_CYCLIC_INTERNALS)
      set(twin ixor_cycle_shared)
    else()
      set(twin ${lib}_shared)
    endif()
    set_property(GLOBAL PROPERTY IXOR_TWIN_${lib} ${twin})
    set_property(GLOBAL APPEND PROPERTY IXOR_TWIN_MEMBERS_${twin} ${lib})
    list(APPEND twins ${twin})
  endforeach()
  list(REMOVE_DUPLICATES twins)
  set(empty ${CMAKE_BINARY_DIR}/testlibs/twin.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// The code of a test library's twin is its static library's.\n")
  endif()
  foreach(twin IN LISTS twins)
    get_property(own GLOBAL PROPERTY IXOR_TWIN_MEMBERS_${twin})
    set(reached)
    foreach(lib IN LISTS own)
      ixor_reached_internals(${lib} sub)
      list(APPEND reached ${sub})
    endforeach()
    ixor_twins_of("${reached}" ${twin} deps)
    add_library(${twin} SHARED ${empty})
    set_target_properties(${twin} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlibs)
    target_link_libraries(${twin} PRIVATE ${deps} "-Wl,--whole-archive" ${own} "-Wl,--no-whole-archive")
  endforeach()
  get_property(tests GLOBAL PROPERTY IXOR_TEST_PROGRAMS)
  foreach(test IN LISTS tests)
    get_target_property(linked ${test} LINK_LIBRARIES)
    set(reached)
    foreach(item IN LISTS linked)
      ixor_reached_internals(${item} sub)
      list(APPEND reached ${sub})
    endforeach()
    ixor_twins_of("${reached}" "" deps)
    if(deps)
      set_property(TARGET ${test} PROPERTY LINK_LIBRARIES ${deps} ${linked})
    endif()
  endforeach()
endfunction()
