# Clip-list files read into a timeline.
ixor_fuzz(fuzz_clip_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clip_list.cpp
  LIBS medialib_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/cliplist_corpus)
