# Fuzz targets. Each one is a source fuzz/fuzz_<name>.cpp defining
# LLVMFuzzerTestOneInput (and optionally LLVMFuzzerInitialize), with a seed
# corpus in fuzz/<name>/corpus and a dictionary in fuzz/<name>.dict; adding
# those three adds the target everywhere.
#
# With KORVIDAZ_FUZZ=ON (a clang build of its own, `make fuzz`), each becomes
# a libFuzzer binary fuzz_<name> over an instrumented korvidaz_core. In every
# other build each becomes replay_<name>, which feeds its corpus once to the
# same entry point, as the ctest fuzz_replay_<name>.
option(KORVIDAZ_FUZZ "Build the libFuzzer targets (clang only)" OFF)

file(GLOB KORVIDAZ_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
set(KORVIDAZ_FUZZ_TARGETS)
foreach(source IN LISTS KORVIDAZ_FUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${name})
  list(APPEND KORVIDAZ_FUZZ_TARGETS ${name})
endforeach()

if(KORVIDAZ_FUZZ)
  set(KORVIDAZ_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  target_compile_options(korvidaz_core PUBLIC -fsanitize=fuzzer-no-link ${KORVIDAZ_FUZZ_SANITIZERS})
  target_link_options(korvidaz_core INTERFACE ${KORVIDAZ_FUZZ_SANITIZERS})
endif()

add_custom_target(korvidaz_fuzzers)
foreach(name IN LISTS KORVIDAZ_FUZZ_TARGETS)
  if(KORVIDAZ_FUZZ)
    add_executable(fuzz_${name} fuzz/fuzz_${name}.cpp)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE korvidaz_core)
    add_dependencies(korvidaz_fuzzers fuzz_${name})
  else()
    add_executable(replay_${name} fuzz/fuzz_${name}.cpp fuzz/replay_main.cpp)
    target_compile_options(replay_${name} PRIVATE ${KORVIDAZ_WARNINGS})
    target_link_libraries(replay_${name} PRIVATE korvidaz_core)
    add_test(NAME fuzz_replay_${name}
             COMMAND replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/${name}/corpus)
  endif()
endforeach()
