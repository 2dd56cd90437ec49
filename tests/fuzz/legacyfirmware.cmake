# Version texts and internal-version lists of the legacy plug-in's network devices.
if(TARGET legacy_firmware)
  ixor_fuzz(legacy_software_version
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../setup/legacy/firmware/fuzz_software_version.cpp
    LIBS legacy_firmware
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/../setup/legacy/firmware/corpus_software_version)
endif()
