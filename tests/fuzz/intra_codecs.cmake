# The intra-frame image codecs on items of arbitrary bytes: the MJPEG decoder (with its "AVI1"
# field markers) and the ProRes decoder.
if(TARGET medialib_codecs)
  ixor_fuzz(mjpeg_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mjpeg_decoder.cpp
    LIBS medialib_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/mjpeg_corpus)
  ixor_fuzz(prores_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/prores_decoder.cpp
    LIBS medialib_codecs
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/prores_corpus)
endif()
