# Input names rendered as label images.
if(TARGET switcherapi_labels)
  ixor_fuzz(fuzz_labels
    SOURCES ${PROJECT_SOURCE_DIR}/tests/switcherapi/labels/fuzz_labels.cpp
    LIBS switcherapi_labels
    CORPUS ${PROJECT_SOURCE_DIR}/tests/switcherapi/labels/corpus)
endif()
