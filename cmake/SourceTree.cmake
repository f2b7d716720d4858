# Targets take every source file below their folders, so that a new module is
# one new file and no list needs editing.
function(collect_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# One test executable per folder below tests/ that holds test sources directly
# (tests/engine/plcore -> test_engine_plcore), registered with CTest. Every test
# runs headless and finds its fixtures in PILOTUMBO_TEST_DATA_DIR. A folder's
# tests take further CTest properties from <name>_TEST_PROPERTIES, set before
# the call (a fixture they require, for instance).
function(add_test_folders root)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*.cpp)
  set(dirs)
  foreach(f ${all})
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d ${dirs})
    file(RELATIVE_PATH rel ${root} ${d})
    if(rel MATCHES "^(support|data)(/|$)")
      continue()
    endif()
    string(REPLACE "/" "_" name "test_${rel}")
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE test_support GTest::gtest GTest::gmock GTest::gtest_main)
    if(rel MATCHES "^game(/|$)")
      target_link_libraries(${name} PRIVATE game_test_support)
    endif()
    target_compile_definitions(${name} PRIVATE PILOTUMBO_TEST_DATA_DIR="${root}/data")
    # Test sources are mostly GoogleTest's templates and run little code of
    # their own: unoptimised they compile in half the time, while the code
    # under test keeps the build's optimisation.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "PILOTUMBO_HEADLESS=1" ${${name}_TEST_PROPERTIES})
  endforeach()
endfunction()
