# The API library as a run-time loadable module: libVynSwitcherAPI.so. Only the discovery entry
# points are exported; every static part is linked whole so the complete API is inside.
if(TARGET switcherapi_root)
  add_library(VynSwitcherAPI MODULE ${CMAKE_CURRENT_LIST_DIR}/root/ModuleEntry.cpp)
  set_target_properties(VynSwitcherAPI PROPERTIES
    OUTPUT_NAME VynSwitcherAPI
    PREFIX lib
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_compile_options(VynSwitcherAPI PRIVATE ${IXOR_WARNINGS})
  set(parts switcherapi_root)
  foreach(p switcherapi_video switcherapi_audio switcherapi_transfer switcherapi_media switcherapi_macros
           switcherapi_recording switcherapi_devices switcherapi_compat)
    if(TARGET ${p})
      list(APPEND parts ${p})
    endif()
  endforeach()
  target_link_libraries(VynSwitcherAPI PRIVATE
    "-Wl,--whole-archive" ${parts} switcherapi_transport switcherapi_protocol "-Wl,--no-whole-archive"
    common_videomodes common_util platform_cf Threads::Threads)
  target_link_options(VynSwitcherAPI PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/root/VynSwitcherAPI.map" "-Wl,--no-undefined")
  set_property(TARGET VynSwitcherAPI APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/root/VynSwitcherAPI.map)
endif()
if(TARGET VynSwitcherAPI)
  # Installed where the path rules look for it: <prefix>/lib/ixor, found from <prefix>/bin too.
  ixor_install_if_built(VynSwitcherAPI switcherapi "lib/ixor/libVynSwitcherAPI.so: the switcher API library")
  install(TARGETS VynSwitcherAPI LIBRARY DESTINATION lib/ixor COMPONENT switcherapi)
  ixor_install_end()
endif()
