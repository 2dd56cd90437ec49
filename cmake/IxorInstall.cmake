# Where `cmake --install` puts the deliverables and what they read at run time, under the prefix
# as the path rules (platform/paths) look for them from the installed programs and modules:
#   bin/ixor-control, bin/ixor-setup
#   lib/ixor/libVynSwitcherAPI.so                     (switcherapi/module.cmake)
#   lib/ixor/libIxorSetupSettings.so                  (shared by the setup utility and its plug-ins)
#   lib/ixor/setup-plugins/<plug-in>/lib<plug-in>.so and its Resources/ (firmware, documents)
#   lib/ixor/export-plugin/IXOR Switcher Media Pool.so (the folder to give the image editor)
#   share/ixor/resources/                              (fonts.bin and its licence)
#   share/ixor/translations/                           (switchers_<code>.qm)
#   share/ixor/setup/settings.ini                      (the setup utility's settings record)
#   lib/udev/rules.d/70-ixor-usb.rules                 (platform/usb)
# Only what is built is installed; nothing is built by the install. A deliverable the tree has not
# built (scripts/run builds only what it starts) is left out whole, and the end of the install
# names it with the command that builds it.

# The install rules between ixor_install_if_built(TARGET COMPONENT WHAT) and ixor_install_end()
# run only when TARGET's file is there. Otherwise the install notes WHAT (its files under the
# prefix, and what it is) and names a component no rule has until ixor_install_end(), so the
# script passes those rules by; ixor_install_end() puts the installed component back.
function(ixor_install_if_built target component what)
  install(CODE "if(NOT EXISTS \"$<TARGET_FILE:${target}>\")
  list(APPEND IXOR_NOT_BUILT \"  ${what}\")
  list(APPEND IXOR_NOT_BUILT_TARGETS ${target})
  set(IXOR_BUILT_COMPONENT \"\${CMAKE_INSTALL_COMPONENT}\")
  set(CMAKE_INSTALL_COMPONENT ixor-not-built)
endif()" COMPONENT ${component})
endfunction()

function(ixor_install_end)
  install(CODE [=[if(DEFINED IXOR_BUILT_COMPONENT)
  set(CMAKE_INSTALL_COMPONENT "${IXOR_BUILT_COMPONENT}")
  unset(IXOR_BUILT_COMPONENT)
endif()]=] ALL_COMPONENTS)
endfunction()

function(ixor_install_rules)
  if(TARGET ixor-control)
    ixor_install_if_built(ixor-control control "bin/ixor-control, share/ixor/resources/: the control program")
    install(TARGETS ixor-control RUNTIME DESTINATION bin COMPONENT control)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/ DESTINATION share/ixor/resources COMPONENT control)
    # The translations folder exists even while no translation is built.
    install(DIRECTORY DESTINATION share/ixor/translations COMPONENT control)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/translations/ DESTINATION share/ixor/translations COMPONENT control
            OPTIONAL FILES_MATCHING PATTERN "*.qm")
    ixor_install_end()
  endif()
  if(TARGET setup_appsettings)
    ixor_install_if_built(setup_appsettings setup
      "lib/ixor/libIxorSetupSettings.so: the settings record of the setup utility and its plug-ins")
    install(TARGETS setup_appsettings LIBRARY DESTINATION lib/ixor COMPONENT setup)
    ixor_install_end()
  endif()
  if(TARGET ixor-setup)
    ixor_install_if_built(ixor-setup setup "bin/ixor-setup, share/ixor/setup/settings.ini: the setup utility")
    set_target_properties(ixor-setup PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/ixor")
    install(TARGETS ixor-setup RUNTIME DESTINATION bin COMPONENT setup)
    install(FILES ${CMAKE_BINARY_DIR}/setup/Resources/settings.ini DESTINATION share/ixor/setup COMPONENT setup)
    ixor_install_end()
  endif()
  foreach(plugin FerryLinkSetup IxorSetupKavoPlugin IxorSetupLegacyPlugin)
    if(TARGET ${plugin})
      ixor_install_if_built(${plugin} setup "lib/ixor/setup-plugins/${plugin}/: a setup plug-in")
      set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
      install(TARGETS ${plugin} LIBRARY DESTINATION lib/ixor/setup-plugins/${plugin} COMPONENT setup)
      install(DIRECTORY ${CMAKE_BINARY_DIR}/setup/plugins/${plugin}/Resources
              DESTINATION lib/ixor/setup-plugins/${plugin} COMPONENT setup)
      ixor_install_end()
    endif()
  endforeach()
  if(TARGET SwitchersExport)
    ixor_install_if_built(SwitchersExport exportplugin
      "lib/ixor/export-plugin/: the export plug-in (IXOR Switcher Media Pool)")
    install(TARGETS SwitchersExport LIBRARY DESTINATION lib/ixor/export-plugin COMPONENT exportplugin)
    ixor_install_end()
  endif()
endfunction()

# The end of every install: what it left out, and how to build it. Called last, after every
# folder's rules.
function(ixor_install_summary)
  set(build_dir ${CMAKE_BINARY_DIR})
  string(CONFIGURE [=[if(IXOR_NOT_BUILT)
  list(JOIN IXOR_NOT_BUILT "\n" left_out)
  list(JOIN IXOR_NOT_BUILT_TARGETS " " targets)
  message(NOTICE "Not installed, as this tree has not built them:\n${left_out}\n"
    "To install them too, build them with\n  cmake --build @build_dir@ --target ${targets}\n"
    "(or the whole tree with cmake --build @build_dir@), then run the install again.")
endif()]=] code @ONLY)
  install(CODE "${code}" ALL_COMPONENTS)
endfunction()
