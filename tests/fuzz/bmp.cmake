# BMP files read by the image buffer's own decoder.
if(TARGET pixelconversion_image)
  ixor_fuzz(fuzz_bmp
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bmp_decoder.cpp
    LIBS pixelconversion_image
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/bmp_corpus)
endif()
