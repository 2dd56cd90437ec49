# Picture files walked by the image buffer before the toolkit decodes them: the structure checks
# of each type, the PNG decode diagnosis, the PNG chunk filter and the JPEG marker walk.
if(TARGET pixelconversion_image)
  ixor_fuzz(fuzz_picture_check
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/picture_check.cpp
    LIBS pixelconversion_image
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/picturecheck_corpus)
endif()
