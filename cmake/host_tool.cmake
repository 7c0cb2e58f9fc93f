# Tools the build runs to generate sources. When the program is built for
# another machine (the browser build), the target compiler makes nothing
# this machine can run, so the tool is built with the build machine's own
# compiler instead. Either way KORVIDAZ_TOOL_<name> is what to put in a
# custom command's COMMAND and DEPENDS.
include_guard(GLOBAL)

function(korvidaz_host_tool name)
  if(CMAKE_CROSSCOMPILING)
    find_program(KORVIDAZ_HOST_CXX NAMES c++ g++ REQUIRED)
    set(output ${CMAKE_BINARY_DIR}/${name})
    set(compiled)
    set(inputs)
    foreach(file ${ARGN})
      list(APPEND inputs ${CMAKE_SOURCE_DIR}/${file})
      if(file MATCHES "\\.cpp$")
        list(APPEND compiled ${CMAKE_SOURCE_DIR}/${file})
      endif()
    endforeach()
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${KORVIDAZ_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR} ${compiled} -o ${output}
      DEPENDS ${inputs}
      COMMENT "Building ${name} for the build machine"
      VERBATIM)
    set(KORVIDAZ_TOOL_${name} ${output} PARENT_SCOPE)
  else()
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${KORVIDAZ_WARNINGS})
    set(KORVIDAZ_TOOL_${name} ${name} PARENT_SCOPE)
  endif()
endfunction()
