# The manual's one source, docs/korvidaz.txt, becomes the man page and the
# text of --help at build time (tools/mangen), so the two never disagree.
include(cmake/host_tool.cmake)
korvidaz_host_tool(korvidaz_mangen tools/mangen.cpp platform/files/read_file.cpp platform/files/read_file.h
                   platform/files/write_file.cpp platform/files/write_file.h)

set(KORVIDAZ_MANUAL_SOURCE ${CMAKE_SOURCE_DIR}/docs/korvidaz.txt)
set(KORVIDAZ_MAN_PAGE ${CMAKE_BINARY_DIR}/generated/korvidaz.1)
set(KORVIDAZ_HELP_SOURCE ${CMAKE_BINARY_DIR}/generated/help_text.cpp)
add_custom_command(
  OUTPUT ${KORVIDAZ_MAN_PAGE} ${KORVIDAZ_HELP_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${KORVIDAZ_TOOL_korvidaz_mangen} ${KORVIDAZ_MANUAL_SOURCE} ${PROJECT_VERSION} ${KORVIDAZ_MAN_PAGE}
          ${KORVIDAZ_HELP_SOURCE}
  DEPENDS ${KORVIDAZ_TOOL_korvidaz_mangen} ${KORVIDAZ_MANUAL_SOURCE}
  COMMENT "Generating the man page and the --help text"
  VERBATIM)
target_sources(korvidaz_core PRIVATE ${KORVIDAZ_HELP_SOURCE})

