# The browser build: the same program compiled by emscripten, with
# platform/browser/web.cpp in place of the SDL window and no cairo. Configured by
# `make web` through emcmake; the page's shell and glue are in web/.

include(platform/screen/fonts.cmake)

# The desktop's platform room needs SDL, cairo or sockets; platform/browser/
# stands in for it behind the same functions.
list(FILTER KORVIDAZ_SOURCES EXCLUDE REGEX ".*/platform/desktop/.*")

# The same split as the desktop's, so the generated sources (fonts, the
# --help text) join korvidaz_core here too.
add_library(korvidaz_core STATIC ${KORVIDAZ_SOURCES} ${KORVIDAZ_FONT_SOURCES})
target_include_directories(korvidaz_core PUBLIC ${CMAKE_SOURCE_DIR})
# The assignment reader's TOML parser is header-only: its headers alone,
# without the host's others beside them.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/toml-include)
file(CREATE_LINK /usr/include/toml++ ${CMAKE_BINARY_DIR}/toml-include/toml++ SYMBOLIC)
target_include_directories(korvidaz_core SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/toml-include)
target_compile_definitions(korvidaz_core PUBLIC KORVIDAZ_VERSION="${PROJECT_VERSION}")
# The browser's C++ library lacks a few C++20 pieces (web/compat.h).
target_compile_options(korvidaz_core PUBLIC -include ${CMAKE_SOURCE_DIR}/web/compat.h)
target_compile_options(korvidaz_core PRIVATE ${KORVIDAZ_WARNINGS} -Wno-shorten-64-to-32)
include(cmake/manual.cmake)

add_executable(korvidaz app/main.cpp)
target_compile_options(korvidaz PRIVATE ${KORVIDAZ_WARNINGS})
target_link_libraries(korvidaz PRIVATE korvidaz_core)

# What is served, and nothing else (no build files, no core library), in a
# folder of its own.
set(KORVIDAZ_WEB_SITE ${CMAKE_BINARY_DIR}/site)

# The page's icons: their sizes are written here alone; the page, the
# manifest and the service worker get their names from this list.
set(KORVIDAZ_WEB_ICON_SIZES 48 192 256)
set(KORVIDAZ_WEB_ICON_NAMES)
set(KORVIDAZ_WEB_MANIFEST_ICONS)
foreach(size ${KORVIDAZ_WEB_ICON_SIZES})
  list(APPEND KORVIDAZ_WEB_ICON_NAMES "'icon-${size}.png'")
  list(APPEND KORVIDAZ_WEB_MANIFEST_ICONS
       "{ \"src\": \"icon-${size}.png\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\" }")
endforeach()
list(JOIN KORVIDAZ_WEB_ICON_NAMES ", " KORVIDAZ_WEB_ICON_NAMES)
list(JOIN KORVIDAZ_WEB_MANIFEST_ICONS ",\n    " KORVIDAZ_WEB_MANIFEST_ICONS)
# The browser tab's icon is the smallest, the one a phone's home screen
# takes the next.
list(GET KORVIDAZ_WEB_ICON_SIZES 0 KORVIDAZ_WEB_FAVICON_SIZE)
list(GET KORVIDAZ_WEB_ICON_SIZES 1 KORVIDAZ_WEB_TOUCH_ICON_SIZE)

configure_file(${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_BINARY_DIR}/generated/shell.html @ONLY)
set(KORVIDAZ_WEB_SHELL ${CMAKE_BINARY_DIR}/generated/shell.html)
# The page's side, in this order: glue.js first (the others use its page
# texts), then the storage, then the file moves.
set(KORVIDAZ_WEB_PRE_JS glue.js storage.js files.js)
set(KORVIDAZ_WEB_PRE_JS_OPTIONS)
set(KORVIDAZ_WEB_PRE_JS_FILES)
foreach(file ${KORVIDAZ_WEB_PRE_JS})
  # (SHELL: keeps CMake from merging the repeated --pre-js into one)
  list(APPEND KORVIDAZ_WEB_PRE_JS_OPTIONS "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/${file}")
  list(APPEND KORVIDAZ_WEB_PRE_JS_FILES ${CMAKE_SOURCE_DIR}/web/${file})
endforeach()
set(KORVIDAZ_WEB_LIBRARY ${CMAKE_SOURCE_DIR}/web/library.js)
# ASYNCIFY lets NextTick sleep in the middle of any loop of the program;
# its stack must hold the deepest chain of frames a tick is called from.
target_link_options(korvidaz PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=['korvidaz_sleep']"
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0
  "-sEXPORTED_FUNCTIONS=['_main','_WebFeedPointer','_WebFeedKey','_WebFeedText','_WebTicks','_WebIncomingFile','_WebNameTaken','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain']"
  --shell-file ${KORVIDAZ_WEB_SHELL} ${KORVIDAZ_WEB_PRE_JS_OPTIONS}
  --js-library ${KORVIDAZ_WEB_LIBRARY})
set_target_properties(korvidaz PROPERTIES SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${KORVIDAZ_WEB_SITE}
  LINK_DEPENDS "${KORVIDAZ_WEB_SHELL};${KORVIDAZ_WEB_PRE_JS_FILES};${KORVIDAZ_WEB_LIBRARY}")

# The page's icons, drawn by the desktop's icon generator compiled for node
# (the program's own drawing code and palette, PNGs by platform/browser/web_png.cpp).
add_executable(korvidaz_icongen tools/icongen.cpp)
target_compile_options(korvidaz_icongen PRIVATE ${KORVIDAZ_WARNINGS})
target_link_libraries(korvidaz_icongen PRIVATE korvidaz_core)
# One file, the WebAssembly inside: a node with fetch of its own would
# otherwise try to fetch the .wasm by its path.
target_link_options(korvidaz_icongen PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
set_target_properties(korvidaz_icongen PROPERTIES SUFFIX ".js")
find_program(KORVIDAZ_NODE NAMES node nodejs REQUIRED)
set(KORVIDAZ_WEB_ICONS)
set(KORVIDAZ_WEB_ICON_COPIES)
foreach(size ${KORVIDAZ_WEB_ICON_SIZES})
  list(APPEND KORVIDAZ_WEB_ICONS ${KORVIDAZ_WEB_SITE}/icon-${size}.png)
  list(APPEND KORVIDAZ_WEB_ICON_COPIES COMMAND ${CMAKE_COMMAND} -E copy
       ${CMAKE_BINARY_DIR}/generated/icons/${size}/korvidaz.png ${KORVIDAZ_WEB_SITE}/icon-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${KORVIDAZ_WEB_ICONS}
  COMMAND ${KORVIDAZ_NODE} $<TARGET_FILE:korvidaz_icongen> ${CMAKE_BINARY_DIR}/generated/icons
          ${KORVIDAZ_WEB_ICON_SIZES}
  ${KORVIDAZ_WEB_ICON_COPIES}
  DEPENDS korvidaz_icongen
  COMMENT "Drawing the page's icons"
  VERBATIM)
# The service worker and the manifest sit beside the page.
foreach(file sw.js korvidaz.webmanifest)
  configure_file(${CMAKE_SOURCE_DIR}/web/${file} ${KORVIDAZ_WEB_SITE}/${file} @ONLY)
endforeach()
# The ready assignments too: korvidaz.html?assignment=tune-pi.toml.
file(GLOB KORVIDAZ_WEB_ASSIGNMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/assignments/*.toml)
foreach(file ${KORVIDAZ_WEB_ASSIGNMENTS})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${KORVIDAZ_WEB_SITE}/${name} COPYONLY)
endforeach()
add_custom_target(korvidaz_web_icons ALL DEPENDS ${KORVIDAZ_WEB_ICONS})
