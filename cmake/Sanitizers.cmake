# PILOTUMBO_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (the test build).
option(PILOTUMBO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PILOTUMBO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
