# Helpers shared by the area CMake files.

# The test areas compile their .cpp files in batches (a unity build): a batch
# of test files parses GoogleTest, Qt and the project headers once instead of
# once per file, which is about half of what a test unit costs. The files of
# one area therefore share a translation unit, so their file-local helpers
# have names of their own (or sit in a namespace named after the file).
# QB_TEST_UNITY=OFF compiles every test file on its own again.
option(QB_TEST_UNITY "Compile the test areas' files in batches (unity build)" ON)
set(QB_TEST_UNITY_BATCH 8 CACHE STRING "Test files per batch of a unity test area")
# Areas still compiled file by file: their file-local helpers share names
# across files. Take an area off this list once its names are unique.
set(QB_TEST_AREAS_WITHOUT_UNITY
    screen_codegen screen_codegen_e2e)

# qb_add_test_area(<area> LIBS <libs>...): one GoogleTest executable for all
# .cpp files in tests/<area>/, its tests registered with the prefix "<area>.".
function(qb_add_test_area area)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${area} ${srcs})
  target_link_libraries(test_${area} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${area} PRIVATE
    QB_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QB_COMPILER_DIR="${QB_COMPILER_DIR}"
    QB_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(QB_TEST_UNITY AND NOT area IN_LIST QB_TEST_AREAS_WITHOUT_UNITY)
    # The shared sources of tests/support/ that some areas add stay units of
    # their own: they are tiny and set up process-wide state.
    set_target_properties(test_${area} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QB_TEST_UNITY_BATCH})
    file(GLOB support_srcs ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
    if(support_srcs)
      set_source_files_properties(${support_srcs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  gtest_discover_tests(test_${area} TEST_PREFIX "${area}." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QB_COMPILER_DIR=${QB_COMPILER_DIR}")
endfunction()
