# Audio files fed through a memory file descriptor to the clip-audio loader (libsndfile and the
# FFmpeg platform decoder), and arbitrary bytes to the metadata block check.
if(TARGET control_media_audio AND TARGET platform_audiodecode)
  ixor_fuzz(fuzz_audio_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_file.cpp
    LIBS control_media_audio platform_audiodecode
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/audiofile_corpus)
endif()
