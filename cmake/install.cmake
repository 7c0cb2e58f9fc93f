# What `make install` and the Debian package put where: the program, its man
# page, desktop entry and icon, and documentation with the example scripts.
# Nothing the program needs at run time lives outside its binary (the fonts
# and the texts are compiled in), so it runs from wherever it is installed.
include(GNUInstallDirs)

# Debian wants documentation compressed; -n keeps the bytes the same build
# to build.
function(korvidaz_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"" ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()
korvidaz_gzip(${KORVIDAZ_MAN_PAGE} ${KORVIDAZ_MAN_PAGE}.gz)
korvidaz_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/generated/changelog.gz)
korvidaz_gzip(${CMAKE_SOURCE_DIR}/docs/headless.md ${CMAKE_BINARY_DIR}/generated/headless.md.gz)
korvidaz_gzip(${CMAKE_SOURCE_DIR}/docs/modbus.md ${CMAKE_BINARY_DIR}/generated/modbus.md.gz)

# The icon in the hicolor theme's sizes, drawn by the program's own drawing
# code in its own palette.
set(KORVIDAZ_ICON_SIZES 48 64 128 256)
set(KORVIDAZ_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons)
add_executable(korvidaz_icongen tools/icongen.cpp)
target_compile_options(korvidaz_icongen PRIVATE ${KORVIDAZ_WARNINGS})
target_link_libraries(korvidaz_icongen PRIVATE korvidaz_core)
set(KORVIDAZ_ICONS)
foreach(size ${KORVIDAZ_ICON_SIZES})
  list(APPEND KORVIDAZ_ICONS ${KORVIDAZ_ICON_DIR}/${size}/korvidaz.png)
endforeach()
add_custom_command(
  OUTPUT ${KORVIDAZ_ICONS}
  COMMAND korvidaz_icongen ${KORVIDAZ_ICON_DIR} ${KORVIDAZ_ICON_SIZES}
  DEPENDS korvidaz_icongen
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(korvidaz_install_data ALL
  DEPENDS ${KORVIDAZ_MAN_PAGE}.gz ${CMAKE_BINARY_DIR}/generated/changelog.gz
          ${CMAKE_BINARY_DIR}/generated/headless.md.gz ${CMAKE_BINARY_DIR}/generated/modbus.md.gz
          ${KORVIDAZ_ICONS})

install(TARGETS korvidaz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KORVIDAZ_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size ${KORVIDAZ_ICON_SIZES})
  install(FILES ${KORVIDAZ_ICON_DIR}/${size}/korvidaz.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/generated/changelog.gz
              ${CMAKE_BINARY_DIR}/generated/headless.md.gz
              ${CMAKE_BINARY_DIR}/generated/modbus.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Whatever examples/ holds, scripts and the colour file alike.
file(GLOB KORVIDAZ_EXAMPLES LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*)
install(FILES ${KORVIDAZ_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The ready assignments (docs/teaching.md).
file(GLOB KORVIDAZ_ASSIGNMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/assignments/*.toml)
install(FILES ${KORVIDAZ_ASSIGNMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/assignments)

# The desktop entry names the menu's launcher, and the launcher the installed
# program, by its full path, which is known only at install time
# (`cmake --install --prefix` may change it).
install(CODE "set(KORVIDAZ_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/korvidaz.desktop.in\")
set(KORVIDAZ_DESKTOP_STAGED \"${CMAKE_BINARY_DIR}/generated/korvidaz.desktop\")
set(KORVIDAZ_LAUNCHER_TEMPLATE \"${CMAKE_SOURCE_DIR}/packaging/korvidaz-from-menu.in\")
set(KORVIDAZ_LAUNCHER_STAGED \"${CMAKE_BINARY_DIR}/generated/korvidaz-from-menu\")
set(KORVIDAZ_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(KORVIDAZ_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
set(KORVIDAZ_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT cmake/install_desktop.cmake)

# `make uninstall` removes what the installs from this build folder put in
# place. CMake's own install_manifest.txt is rewritten by every install, the
# staged ones too (DESTDIR, the tests, the Debian package), so the real
# installs keep their own list; it must stay the last install rule.
set(KORVIDAZ_INSTALLED ${CMAKE_BINARY_DIR}/installed-files.txt)
# (KORVIDAZ_INSTALLED_LIST given to the install script puts it elsewhere.)
install(CODE "if(NOT DEFINED KORVIDAZ_INSTALLED_LIST)
  set(KORVIDAZ_INSTALLED_LIST \"${KORVIDAZ_INSTALLED}\")
endif()
if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
  if(EXISTS \"\${KORVIDAZ_INSTALLED_LIST}\")
    file(STRINGS \"\${KORVIDAZ_INSTALLED_LIST}\" korvidaz_before)
  endif()
  set(korvidaz_all \${korvidaz_before} \${CMAKE_INSTALL_MANIFEST_FILES})
  list(REMOVE_DUPLICATES korvidaz_all)
  list(JOIN korvidaz_all \"\\n\" korvidaz_all)
  file(WRITE \"\${KORVIDAZ_INSTALLED_LIST}\" \"\${korvidaz_all}\\n\")
endif()")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${KORVIDAZ_INSTALLED}
          -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# `make deb`: the Debian package, its dependencies found from the shared
# libraries the program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvidaz)
set(CPACK_PACKAGE_VENDOR "KORVIDA-Z developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching simulator of a closed level-control loop")
# CPack indents the lines and turns the empty one into " .".
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A tank fills and empties, a PID level controller drives the control valve,"
  "and students change the setpoint, the controller settings, the valve"
  "characteristic and the time constants, disturb the process, record eight"
  "channels on a data logger, plot the curves, save experiments as project"
  "files and print a report. English and Swedish."
  ""
  "A headless mode runs the same program from a script, for tests,"
  "demonstrations and screenshots for course material.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KORVIDA-Z developers <korvidaz@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Staged through DESTDIR with the real prefix, so that the desktop entry
# names /usr/bin/korvidaz.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/deb)
include(CPack)

# The installed tree: exactly the expected files, the program runs from it
# as from the build folder, the desktop entry and the man page check clean,
# and an install into a prefix uninstalls without leftovers.
add_test(NAME install_tree
  COMMAND ${CMAKE_SOURCE_DIR}/tests/system/install-test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install_tree PROPERTIES TIMEOUT 120)
