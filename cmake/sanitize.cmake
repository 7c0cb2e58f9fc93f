# KORVIDAZ_SANITIZE=ON: everything built with AddressSanitizer (LeakSanitizer
# included) and UndefinedBehaviorSanitizer, any finding fatal. `make
# test-asan` builds so in a directory of its own and sets the sanitizers'
# options (the leak suppressions among them) for the build and the tests.
option(KORVIDAZ_SANITIZE "Build with ASan, UBSan and LSan" OFF)
if(KORVIDAZ_SANITIZE)
  set(KORVIDAZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${KORVIDAZ_SANITIZERS})
  # The instrumentation defeats GCC's flow analysis in the standard library's
  # regex: false "may be used uninitialized" warnings, fatal under -Werror.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(${KORVIDAZ_SANITIZERS})
endif()
