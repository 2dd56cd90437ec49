# Device streams through the USB tunnel's parser and connection table.
ixor_fuzz(usb_tunnel_parser
  SOURCES ${PROJECT_SOURCE_DIR}/tests/common/usb/fuzz_usb_tunnel_parser.cpp
  LIBS common_usb
  CORPUS ${PROJECT_SOURCE_DIR}/tests/common/usb/corpus)
