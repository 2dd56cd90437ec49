# The capture node's encoded-stream intake: the H.264 block collector with the avcC builder, the
# H.265 picture collector, and the AAC/ADTS audio intake, over stand-in driver packets.
foreach(t IN ITEMS h264_blocks h265_pictures adts_audio)
  ixor_fuzz(fuzz_capture_${t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_${t}.cpp
    LIBS medialib_capture
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/capture_${t}_corpus)
  if(TARGET fuzz_capture_${t})
    target_include_directories(fuzz_capture_${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/medialib/capture
      ${PROJECT_SOURCE_DIR}/tests/medialib/support ${CMAKE_CURRENT_LIST_DIR})
  endif()
endforeach()
