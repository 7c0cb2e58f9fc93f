# Install-time part of the install rules: writes the desktop entry and the
# menu's launcher for the prefix being installed into and installs them
# (DESTDIR and the manifest as for every other file). Set before:
# KORVIDAZ_DESKTOP_TEMPLATE, KORVIDAZ_DESKTOP_STAGED, KORVIDAZ_LAUNCHER_TEMPLATE,
# KORVIDAZ_LAUNCHER_STAGED, KORVIDAZ_BINDIR, KORVIDAZ_LIBEXECDIR,
# KORVIDAZ_APPLICATIONS_DIR.
function(korvidaz_installed_path variable dir name)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}/${name}" PARENT_SCOPE)
  else()
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${dir}/${name}" PARENT_SCOPE)
  endif()
endfunction()
korvidaz_installed_path(KORVIDAZ_PROGRAM "${KORVIDAZ_BINDIR}" korvidaz)
korvidaz_installed_path(KORVIDAZ_LAUNCHER "${KORVIDAZ_LIBEXECDIR}/korvidaz" korvidaz-from-menu)
# The paths stand in a double-quoted Exec argument and in the launcher's
# single quotes: these characters would need an escape there that no
# launcher agrees on.
if("${KORVIDAZ_PROGRAM}${KORVIDAZ_LAUNCHER}" MATCHES "['\"\\\\$`%]")
  message(FATAL_ERROR "The desktop entry cannot name ${KORVIDAZ_LAUNCHER}: choose an "
                      "install prefix without ' \" \\ $ ` or %.")
endif()
configure_file("${KORVIDAZ_DESKTOP_TEMPLATE}" "${KORVIDAZ_DESKTOP_STAGED}" @ONLY)
configure_file("${KORVIDAZ_LAUNCHER_TEMPLATE}" "${KORVIDAZ_LAUNCHER_STAGED}" @ONLY)
get_filename_component(korvidaz_launcher_dir "${KORVIDAZ_LAUNCHER}" DIRECTORY)
file(INSTALL DESTINATION "${korvidaz_launcher_dir}" TYPE PROGRAM FILES "${KORVIDAZ_LAUNCHER_STAGED}")
if(IS_ABSOLUTE "${KORVIDAZ_APPLICATIONS_DIR}")
  set(KORVIDAZ_APPLICATIONS "${KORVIDAZ_APPLICATIONS_DIR}")
else()
  set(KORVIDAZ_APPLICATIONS "${CMAKE_INSTALL_PREFIX}/${KORVIDAZ_APPLICATIONS_DIR}")
endif()
file(INSTALL DESTINATION "${KORVIDAZ_APPLICATIONS}" TYPE FILE FILES "${KORVIDAZ_DESKTOP_STAGED}")
