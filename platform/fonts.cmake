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

if(CMAKE_CROSSCOMPILING)
  # The web build's compiler makes no program this machine can run: fontgen
  # is built with the build machine's own compiler.
  find_program(KORVIDAZ_HOST_CXX NAMES c++ g++ REQUIRED)
  set(KORVIDAZ_FONTGEN ${CMAKE_BINARY_DIR}/korvidaz_fontgen)
  add_custom_command(
    OUTPUT ${KORVIDAZ_FONTGEN}
    COMMAND ${KORVIDAZ_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}
            ${CMAKE_SOURCE_DIR}/platform/fontgen/fontgen.cpp ${CMAKE_SOURCE_DIR}/platform/cp437.cpp
            -o ${KORVIDAZ_FONTGEN}
    DEPENDS platform/fontgen/fontgen.cpp platform/fontgen/font_data.h platform/cp437.cpp
    COMMENT "Building fontgen for the build machine"
    VERBATIM)
else()
  add_executable(korvidaz_fontgen platform/fontgen/fontgen.cpp platform/cp437.cpp)
  target_include_directories(korvidaz_fontgen PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(korvidaz_fontgen PRIVATE ${KORVIDAZ_WARNINGS})
  set(KORVIDAZ_FONTGEN korvidaz_fontgen)
endif()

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
  COMMAND ${KORVIDAZ_FONTGEN} ${KORVIDAZ_CONSOLE_FONT} ${KORVIDAZ_HERSHEY_DIR}
          ${KORVIDAZ_FONT_OUTPUT}
  DEPENDS ${KORVIDAZ_FONTGEN} ${KORVIDAZ_FONT_DATA}
  COMMENT "Generating the fonts from Debian's font data"
  VERBATIM)
set(KORVIDAZ_FONT_SOURCES ${KORVIDAZ_FONT_OUTPUT})
