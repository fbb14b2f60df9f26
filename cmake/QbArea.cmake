# Helpers shared by the area CMake files.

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
  gtest_discover_tests(test_${area} TEST_PREFIX "${area}." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QB_COMPILER_DIR=${QB_COMPILER_DIR}")
endfunction()
