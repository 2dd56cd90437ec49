# TGA files read by the image buffer.
if(TARGET pixelconversion_image)
  ixor_fuzz(fuzz_tga
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tga_decoder.cpp
    LIBS pixelconversion_image
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/tga_corpus)
endif()
