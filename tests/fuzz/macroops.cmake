# Macro operation records and their parameter texts.
ixor_fuzz(fuzz_macroops
  SOURCES ${PROJECT_SOURCE_DIR}/tests/control/macroops/fuzz_macroops.cpp
  LIBS macroops
  CORPUS ${PROJECT_SOURCE_DIR}/tests/control/macroops/corpus)
