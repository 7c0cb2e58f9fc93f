# The Python module `korvidaz`: a pybind11 extension over korvidaz_core (built
# position-independent for it) and the package's pure-Python half, laid out in
# ${CMAKE_BINARY_DIR}/python so the tests import it from the build. Left out of
# the sanitizer and fuzz builds, whose runtime a plain interpreter cannot load.
if(KORVIDAZ_SANITIZE OR KORVIDAZ_FUZZ)
  set(KORVIDAZ_PYTHON_DEFAULT OFF)
else()
  set(KORVIDAZ_PYTHON_DEFAULT ON)
endif()
option(KORVIDAZ_PYTHON "Build the Python module" ${KORVIDAZ_PYTHON_DEFAULT})
if(NOT KORVIDAZ_PYTHON)
  return()
endif()

# Debian's interpreter, the one python3-numpy and the rest belong to, even
# when another python3 comes first on PATH.
if(NOT DEFINED PYTHON_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(PYTHON_EXECUTABLE /usr/bin/python3)
endif()
find_package(pybind11 CONFIG REQUIRED)
include(GNUInstallDirs)

set_target_properties(korvidaz_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
set(KORVIDAZ_PYTHON_DIR ${CMAKE_BINARY_DIR}/python/korvidaz)
pybind11_add_module(korvidaz_python
  python/korvidaz_module.cpp python/binding.cpp python/bind_simulation.cpp
  python/bind_recording.cpp python/bind_results.cpp python/bind_sweep.cpp
  python/bind_assignment.cpp python/core_state.cpp
  python/settings_access.cpp)
set_target_properties(korvidaz_python PROPERTIES
  OUTPUT_NAME _core LIBRARY_OUTPUT_DIRECTORY ${KORVIDAZ_PYTHON_DIR})
target_compile_options(korvidaz_python PRIVATE ${KORVIDAZ_WARNINGS})
target_link_libraries(korvidaz_python PRIVATE korvidaz_core)
# The core's own symbols stay inside the module.
target_link_options(korvidaz_python PRIVATE -Wl,--exclude-libs,ALL)

file(GLOB KORVIDAZ_PYTHON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/korvidaz/*.py
  ${CMAKE_SOURCE_DIR}/python/korvidaz/*.pyi ${CMAKE_SOURCE_DIR}/python/korvidaz/py.typed)
set(KORVIDAZ_PYTHON_STAGED)
foreach(source IN LISTS KORVIDAZ_PYTHON_SOURCES)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${KORVIDAZ_PYTHON_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${KORVIDAZ_PYTHON_DIR}/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND KORVIDAZ_PYTHON_STAGED ${KORVIDAZ_PYTHON_DIR}/${name})
endforeach()
add_custom_target(korvidaz_python_package ALL DEPENDS ${KORVIDAZ_PYTHON_STAGED})
add_dependencies(korvidaz_python korvidaz_python_package)

# The notebooks draw inline, as in Jupyter; the tests draw off screen.
set(KORVIDAZ_PYTHON_ENV
  PYTHONPATH=${CMAKE_BINARY_DIR}/python KORVIDAZ_BINARY=$<TARGET_FILE:korvidaz>
  PYTHONDONTWRITEBYTECODE=1)
add_test(NAME python_api
  COMMAND ${PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/python/tests)
set_tests_properties(python_api PROPERTIES ENVIRONMENT "${KORVIDAZ_PYTHON_ENV};MPLBACKEND=Agg"
  TIMEOUT 300)
# pip's build in a virtual environment, as the README tells a user to make it.
add_test(NAME python_package
  COMMAND ${CMAKE_SOURCE_DIR}/python/tests/package-test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
          $<TARGET_FILE:korvidaz>)
set_tests_properties(python_package PROPERTIES TIMEOUT 300)
file(GLOB KORVIDAZ_NOTEBOOKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/notebooks/*.ipynb)
foreach(notebook IN LISTS KORVIDAZ_NOTEBOOKS)
  get_filename_component(name ${notebook} NAME_WE)
  add_test(NAME notebook_${name}
    COMMAND ${PYTHON_EXECUTABLE} -m nbconvert --execute --to notebook
            --ExecutePreprocessor.timeout=240 --output-dir ${CMAKE_BINARY_DIR}/notebooks
            ${notebook})
  set_tests_properties(notebook_${name} PROPERTIES ENVIRONMENT "${KORVIDAZ_PYTHON_ENV}"
    TIMEOUT 300)
endforeach()

# Into the interpreter's path under the install prefix: Debian's
# dist-packages for /usr (the package) and /usr/local, the user's
# site-packages layout for any other prefix (PREFIX=$HOME/.local).
execute_process(COMMAND ${PYTHON_EXECUTABLE} -c
  "import sys; print(f'{sys.version_info[0]}.{sys.version_info[1]}')"
  OUTPUT_VARIABLE KORVIDAZ_PYTHON_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
install(CODE "
if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
  set(korvidaz_site lib/python3/dist-packages)
elseif(CMAKE_INSTALL_PREFIX STREQUAL \"/usr/local\")
  set(korvidaz_site lib/python${KORVIDAZ_PYTHON_VERSION}/dist-packages)
else()
  set(korvidaz_site lib/python${KORVIDAZ_PYTHON_VERSION}/site-packages)
endif()
file(INSTALL \"${KORVIDAZ_PYTHON_DIR}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${korvidaz_site}\"
     FILES_MATCHING PATTERN \"*.py\" PATTERN \"*.pyi\" PATTERN \"py.typed\" PATTERN \"*.so\" PATTERN \"__pycache__\" EXCLUDE)
# install(TARGETS) would strip it; a destination worked out here must do so itself.
if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${korvidaz_site}/korvidaz/$<TARGET_FILE_NAME:korvidaz_python>\")
endif()")
install(FILES ${KORVIDAZ_NOTEBOOKS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/notebooks)

# The Debian package: the module is built for this interpreter version.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "python3 (>= ${KORVIDAZ_PYTHON_VERSION}~), python3 (<< ${KORVIDAZ_PYTHON_VERSION}.999), python3-numpy")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-matplotlib")
# An import as root leaves bytecode beside the module; it goes with the package.
file(WRITE ${CMAKE_BINARY_DIR}/generated/prerm
  "#!/bin/sh\nset -e\nrm -rf /usr/lib/python3/dist-packages/korvidaz/__pycache__\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/generated/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
