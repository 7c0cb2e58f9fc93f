# KORVIDAZ_SANITIZE=ON: everything built with AddressSanitizer (LeakSanitizer
# included) and UndefinedBehaviorSanitizer, any finding fatal. `make
# test-asan` builds so in a directory of its own and sets the sanitizers'
# options (the leak suppressions among them) for the build and the tests.
option(KORVIDAZ_SANITIZE "Build with ASan, UBSan and LSan" OFF)
if(KORVIDAZ_SANITIZE)
  set(KORVIDAZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${KORVIDAZ_SANITIZERS})
  add_link_options(${KORVIDAZ_SANITIZERS})
  # g++'s instrumented code misleads its flow analysis (std::regex's automaton
  # reads as used uninitialised); the plain build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KORVIDAZ_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()
