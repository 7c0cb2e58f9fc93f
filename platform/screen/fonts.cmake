# Generates the font sources from Debian's font data at build time: fontgen is
# built for the build machine and writes generated/font_data.cpp, which goes
# into the core library. Nothing is read from these files at run time.
set(KORVIDAZ_CONSOLE_FONT /usr/share/consolefonts/Uni2-VGA8.psf.gz
    CACHE FILEPATH "8 x 8 console font (package console-setup-linux)")
set(KORVIDAZ_HERSHEY_DIR /usr/share/hershey-fonts
    CACHE PATH "Hershey .jhf fonts (package hershey-fonts-data)")

# Triplex, Small, SansSerif, Gothic, Script, Europa; fontgen names them too.
set(KORVIDAZ_FONT_DATA ${KORVIDAZ_CONSOLE_FONT})
foreach(face rowmant rowmans futural gothiceng scriptc futuram)
  list(APPEND KORVIDAZ_FONT_DATA ${KORVIDAZ_HERSHEY_DIR}/${face}.jhf)
endforeach()

include(cmake/host_tool.cmake)
korvidaz_host_tool(korvidaz_fontgen platform/screen/fontgen/fontgen.cpp platform/screen/fontgen/font_data.h
                   platform/text/cp437.cpp)

# Missing data would otherwise surface as make's "no rule to make target".
foreach(file ${KORVIDAZ_FONT_DATA})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "Font data ${file} is missing; scripts/setup.sh installs "
                        "console-setup-linux and hershey-fonts-data.")
  endif()
endforeach()

set(KORVIDAZ_FONT_OUTPUT ${CMAKE_BINARY_DIR}/generated/font_data.cpp)
add_custom_command(
  OUTPUT ${KORVIDAZ_FONT_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${KORVIDAZ_TOOL_korvidaz_fontgen} ${KORVIDAZ_CONSOLE_FONT} ${KORVIDAZ_HERSHEY_DIR}
          ${KORVIDAZ_FONT_OUTPUT}
  DEPENDS ${KORVIDAZ_TOOL_korvidaz_fontgen} ${KORVIDAZ_FONT_DATA}
  COMMENT "Generating the fonts from Debian's font data"
  VERBATIM)
set(KORVIDAZ_FONT_SOURCES ${KORVIDAZ_FONT_OUTPUT})
