# Install-time part of the install rules: writes the desktop entry for the
# prefix being installed into and installs it (DESTDIR and the manifest as
# for every other file). Set before: KORVIDAZ_DESKTOP_TEMPLATE,
# KORVIDAZ_DESKTOP_STAGED, KORVIDAZ_BINDIR, KORVIDAZ_APPLICATIONS_DIR.
if(IS_ABSOLUTE "${KORVIDAZ_BINDIR}")
  set(KORVIDAZ_PROGRAM "${KORVIDAZ_BINDIR}/korvidaz")
else()
  set(KORVIDAZ_PROGRAM "${CMAKE_INSTALL_PREFIX}/${KORVIDAZ_BINDIR}/korvidaz")
endif()
# The path stands in single quotes inside a double-quoted Exec argument:
# these characters would need an escape there that no launcher agrees on.
if(KORVIDAZ_PROGRAM MATCHES "['\"\\\\$`%]")
  message(FATAL_ERROR "The desktop entry cannot name ${KORVIDAZ_PROGRAM}: choose an "
                      "install prefix without ' \" \\ $ ` or %.")
endif()
configure_file("${KORVIDAZ_DESKTOP_TEMPLATE}" "${KORVIDAZ_DESKTOP_STAGED}" @ONLY)
if(IS_ABSOLUTE "${KORVIDAZ_APPLICATIONS_DIR}")
  set(KORVIDAZ_APPLICATIONS "${KORVIDAZ_APPLICATIONS_DIR}")
else()
  set(KORVIDAZ_APPLICATIONS "${CMAKE_INSTALL_PREFIX}/${KORVIDAZ_APPLICATIONS_DIR}")
endif()
file(INSTALL DESTINATION "${KORVIDAZ_APPLICATIONS}" TYPE FILE FILES "${KORVIDAZ_DESKTOP_STAGED}")
