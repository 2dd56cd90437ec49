# MXF files read by the MXF probe (KLVs, partitions, primer, local sets, index segments).
if(TARGET medialib_file)
  ixor_fuzz(fuzz_mxf_probe
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mxf_probe.cpp
    LIBS medialib_file medialib_core
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/mxf_corpus)
endif()
