# WAVE files read by the WAV parser.
if(TARGET medialib_file)
  ixor_fuzz(fuzz_wav_parser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_parser.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/wav_corpus)
endif()
