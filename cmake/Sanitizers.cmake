# PILOTUMBO_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (the test build).
option(PILOTUMBO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PILOTUMBO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# PILOTUMBO_FUZZ=ON (clang only, scripts/fuzz.sh) adds libFuzzer's coverage
# instrumentation to everything, so that fuzz/ can build its fuzzing
# executables.
option(PILOTUMBO_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)
if(PILOTUMBO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
