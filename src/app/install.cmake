# The HTML manual next to the program, and the installed program folder.
#
# `cmake --install` makes one program folder, <prefix>/lib/vellmora, holding the program, its
# Python bridges, jvmspec.dat, scripts/ and help/ (the program finds them next to itself), with
# <prefix>/bin/vellmora a link to the program and a menu entry and icon for the desktop.

file(GLOB help_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/help/*)
set(help_outputs)
foreach(source ${help_sources})
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${VELLMORA_PROGRAM_DIR}/help/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${VELLMORA_PROGRAM_DIR}/help/${name}
    DEPENDS ${source}
    COMMENT "Copying help/${name}")
  list(APPEND help_outputs ${VELLMORA_PROGRAM_DIR}/help/${name})
endforeach()
add_custom_target(vellmora_help ALL DEPENDS ${help_outputs})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help/ DESTINATION ${VELLMORA_INSTALL_DIR}/help)
# Made by other parts of the build into the program folder; installed when they are there.
install(FILES ${VELLMORA_PROGRAM_DIR}/jvmspec.dat DESTINATION ${VELLMORA_INSTALL_DIR} OPTIONAL)
install(DIRECTORY ${VELLMORA_PROGRAM_DIR}/scripts/ DESTINATION ${VELLMORA_INSTALL_DIR}/scripts OPTIONAL)
install(CODE "
  file(GLOB bridges \"${VELLMORA_PROGRAM_DIR}/libPyVEL3*.so\")
  if(bridges)
    file(INSTALL \${bridges} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${VELLMORA_INSTALL_DIR}\")
  endif()
")

# bin/vellmora points at the program inside its folder; the menu entry starts it by full path.
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/bin\")
  file(REMOVE \"\${root}/bin/vellmora\")
  file(CREATE_LINK ../${VELLMORA_INSTALL_DIR}/vellmora \"\${root}/bin/vellmora\" SYMBOLIC)
  message(STATUS \"Installing: \${root}/bin/vellmora\")
  set(VELLMORA_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/bin/vellmora\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/vellmora.desktop.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/vellmora.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/vellmora.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
")
install(FILES ${PROJECT_SOURCE_DIR}/resources/vellmora.svg DESTINATION share/icons/hicolor/scalable/apps)
