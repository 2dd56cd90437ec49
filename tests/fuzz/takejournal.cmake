# The journal a take keeps beside it, read by the next start's mender.
if(TARGET medialib_movie)
  ixor_fuzz(fuzz_take_journal
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/take_journal.cpp
    LIBS medialib_movie
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/takejournal_corpus)
endif()
