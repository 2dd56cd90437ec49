# libFuzzer target for received media-pool messages: through the parser into the root, and
# straight into the media pool's handlers.
if(TARGET switcherapi_media AND TARGET sim_switcher)
  ixor_fuzz(fuzz_media_objects
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_objects.cpp
    LIBS switcherapi_parts sim_switcher common_videomodes common_products
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/media_corpus)
endif()
