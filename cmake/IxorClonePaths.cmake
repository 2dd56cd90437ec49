# Compile definitions whose values name a place in the clone (a folder of the source or build
# tree, a built file) would make every compile command of their target differ from one clone to
# the next, so ccache would serve none of that target's sources to a fresh clone at another path.
# They move from the command line into a header of the target's own, forced in with -include: the
# sources that expand one still compile anew in each clone (their objects hold the path), the
# others differ only in that header's text, which their preprocessed output (what ccache compares
# once a header differs) does not hold.
#
#   ixor_clone_path_definitions()   called once every target is defined
#
# The clone_paths test checks the compile commands as they were generated.

# Whether the definition's value names a place in the clone, into <out>.
function(ixor_names_clone_path value out)
  set(result FALSE)
  string(FIND "${value}" "${CMAKE_SOURCE_DIR}" in_source)
  string(FIND "${value}" "${CMAKE_BINARY_DIR}" in_build)
  if(in_source GREATER -1 OR in_build GREATER -1 OR value MATCHES "\\$<TARGET_")
    set(result TRUE)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(ixor_clone_path_definitions)
  ixor_folders_below(${CMAKE_SOURCE_DIR} folders)
  foreach(dir IN LISTS folders)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      # What the target's users get stays on their command lines: none of these names a path.
      get_target_property(interface ${target} INTERFACE_COMPILE_DEFINITIONS)
      foreach(definition IN LISTS interface)
        ixor_names_clone_path("${definition}" path)
        if(path)
          message(FATAL_ERROR "${target} gives its users a definition naming a place in the "
                              "clone (${definition}): make it PRIVATE")
        endif()
      endforeach()
      get_target_property(definitions ${target} COMPILE_DEFINITIONS)
      if(NOT definitions)
        continue()
      endif()
      set(kept)
      set(lines)
      foreach(definition IN LISTS definitions)
        set(path FALSE)
        if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
          set(name ${CMAKE_MATCH_1})
          set(value "${CMAKE_MATCH_2}")
          ixor_names_clone_path("${value}" path)
        endif()
        if(path)
          list(APPEND lines "#define ${name} ${value}")
        else()
          list(APPEND kept "${definition}")
        endif()
      endforeach()
      if(NOT lines)
        continue()
      endif()
      get_target_property(binary_dir ${target} BINARY_DIR)
      set(header ${binary_dir}/${target}_clone_paths.h)
      list(JOIN lines "\n" text)
      file(GENERATE OUTPUT ${header} CONTENT "// Places in this clone (see IxorClonePaths.cmake).\n${text}\n"
           TARGET ${target})
      set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
      target_compile_options(${target} PRIVATE "SHELL:-include ${header}")
    endforeach()
  endforeach()
  if(IXOR_BUILD_TESTS AND IXOR_PYTHON3 AND CMAKE_EXPORT_COMPILE_COMMANDS)
    add_test(NAME clone_paths COMMAND ${IXOR_PYTHON3} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_clone_paths.py
             ${CMAKE_BINARY_DIR}/compile_commands.json ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set_tests_properties(clone_paths PROPERTIES LABELS unit)
  endif()
endfunction()
