# Device transfers through the Ferry Link's version-1 tunnel receive path.
if(TARGET ferrylink_usbtunnel)
  ixor_fuzz(ferrylink_tunnel_v1
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/ferrylink/fuzz_ferrylink_tunnel.cpp
    LIBS ferrylink_usbtunnel
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/ferrylink/corpus_tunnel_v1)
  # Each seed waits out the pipe's read and stop deadlines: the replay is slow, more so under ASan.
  if(TEST fuzzreplay.ferrylink_tunnel_v1)
    set_tests_properties(fuzzreplay.ferrylink_tunnel_v1 PROPERTIES TIMEOUT 600)
  endif()
endif()
