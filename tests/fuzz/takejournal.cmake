# The journal a take keeps beside it, read by the next start's mender, and the sizes it gives the
# sound of a cut image sequence.
if(TARGET medialib_movie)
  ixor_fuzz(fuzz_take_journal
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/take_journal.cpp
    LIBS medialib_movie
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/takejournal_corpus)
endif()
if(TARGET medialib_file)
  ixor_fuzz(fuzz_take_wav_sizes
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/take_wav_sizes.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/takewav_corpus)
endif()
