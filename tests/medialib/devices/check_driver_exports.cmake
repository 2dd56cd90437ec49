# Reads the dynamic symbols of the simulated driver libraries with readelf and checks that each
# exports exactly the entry points the binding looks up, spelt as it spells them, plus its
# test-control entry. LIBS: card library | streaming library | card library without discovery.
find_program(READELF readelf REQUIRED)
string(REPLACE "|" ";" libs "${LIBS}")
list(GET libs 0 cards)
list(GET libs 1 streaming)
list(GET libs 2 nodiscovery)

function(exported lib out)
  execute_process(COMMAND ${READELF} --dyn-syms -W ${lib} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${lib}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(names)
  foreach(line IN LISTS lines)
    # Defined global functions and objects: Ndx is a number, not UND.
    if(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ (FUNC|OBJECT) +(GLOBAL|WEAK) +DEFAULT +[0-9]+ +([^ @]+)")
      list(APPEND names ${CMAKE_MATCH_3})
    endif()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(expect lib)
  exported(${lib} got)
  set(want ${ARGN})
  list(SORT want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${lib} exports\n  ${got}\nexpected\n  ${want}")
  endif()
endfunction()

set(card_entries
  CreatePlexaIteratorInstance_0004 CreatePlexaAPIInformationInstance_0001
  CreateOpenGLScreenPreviewHelper_0001 CreateCocoaScreenPreview_0001 CreateVideoConversionInstance_0001
  CreateVideoFrameAncillaryPacketsInstance_0001 PlexaSimControl_0001)
expect(${cards} ${card_entries} CreatePlexaDiscoveryInstance_0003)
expect(${nodiscovery} ${card_entries})
expect(${streaming} CreateVynStreamingDiscoveryInstance_0002 CreateVynStreamingH264NALParser_0001 VynStreamingSimControl_0001)
