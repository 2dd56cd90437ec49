# Replies to the unicast DNS-SD query of the discovery library.
ixor_fuzz(fuzz_discovery_dns_reply
  SOURCES ${PROJECT_SOURCE_DIR}/tests/common/discovery/fuzz_dns_reply.cpp
  LIBS discovery
  CORPUS ${PROJECT_SOURCE_DIR}/tests/common/discovery/corpus/dns)
