# Still image files checked by APIFrame::validateFile.
if(TARGET control_api)
  ixor_fuzz(fuzz_frame_validate
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_validate.cpp
    LIBS control_api
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/frame_corpus)
endif()
