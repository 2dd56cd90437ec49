# JPEG files read through to their end by the image buffer's damage check.
if(TARGET pixelconversion_image)
  ixor_fuzz(fuzz_jpeg_damage
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_damage.cpp
    LIBS pixelconversion_image
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/jpegdamage_corpus)
endif()
