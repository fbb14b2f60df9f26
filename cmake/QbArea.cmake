# Helpers shared by the area CMake files.

# The product libraries compile their .cpp files in batches as well (a unity
# build): most of what a unit of the IDE or the designer costs is parsing Qt
# and the project's headers, and a batch parses them once. The files of one
# library then share a translation unit, so a file-local name (a static
# function, a name in an anonymous namespace, a macro) must not be declared
# by another file of the same library; scripts/unity-locals lists such names.
# QB_UNITY=OFF compiles every product file on its own again.
option(QB_UNITY "Compile the product libraries' files in batches (unity build)" ON)
set(QB_UNITY_BATCH 8 CACHE STRING "Source files per batch of a unity product library")

# qb_unity_build(): the libraries and programs defined after it in this
# folder and its subfolders compile in batches (when QB_UNITY is on).
macro(qb_unity_build)
  set(CMAKE_UNITY_BUILD ${QB_UNITY})
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QB_UNITY_BATCH})
endmacro()

# The test areas compile their .cpp files in batches (a unity build): a batch
# of test files parses GoogleTest, Qt and the project headers once instead of
# once per file, which is about half of what a test unit costs. The files of
# one area therefore share a translation unit, so their file-local helpers
# have names of their own (or sit in a namespace named after the file).
# QB_TEST_UNITY=OFF compiles every test file on its own again.
option(QB_TEST_UNITY "Compile the test areas' files in batches (unity build)" ON)
set(QB_TEST_UNITY_BATCH 16 CACHE STRING "Test files per batch of a unity test area")
# Areas to compile file by file (none today): an area whose file-local
# helpers share names across files goes on this list until they are unique.
set(QB_TEST_AREAS_WITHOUT_UNITY "")

# qb_add_test_area(<area> LIBS <libs>...): one GoogleTest executable for all
# .cpp files in tests/<area>/, its tests registered with the prefix "<area>.".
function(qb_add_test_area area)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # tests/support/test_cache_home.cpp points the cache folder into the tree.
  add_executable(test_${area} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/test_cache_home.cpp)
  target_link_libraries(test_${area} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${area} PRIVATE
    QB_TEST_CACHE_HOME="${QB_TEST_CACHE_HOME}"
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
  qb_add_suite_tests(test_${area} "${area}.")
endfunction()

# Tests per ctest test at most: a larger suite is run in parts.
set(QB_SUITE_CHUNK 30 CACHE STRING "GoogleTest tests per ctest test at most")
set(QB_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QbSuiteTests.cmake)

# qb_add_suite_tests(<target> <prefix>): registers the GoogleTest suites of
# <target> with ctest once it is linked, one ctest test per suite (or part
# of a large suite) named <prefix><Suite>; cmake/QbSuiteTests.cmake says why.
function(qb_add_suite_tests target prefix)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${base}.cmake"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_PREFIX=${prefix}"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_ENVIRONMENT=QB_COMPILER_DIR=${QB_COMPILER_DIR}"
            -D "CTEST_FILE=${base}.cmake"
            -D "QB_SUITE_CHUNK=${QB_SUITE_CHUNK}"
            -P "${QB_SUITE_TESTS_SCRIPT}"
    VERBATIM)
  file(WRITE "${base}_include.cmake"
    "if(EXISTS \"${base}.cmake\")\n"
    "  include(\"${base}.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# qb_check_no_qt(<target>): configuring fails when the target, or any library
# it links directly or through others, is a Qt library. Every Qt-free core
# (each qb_*_core target and qb_progcore) and the other Qt-free libraries
# call it; scripts/check-layers fails on a *_core target that does not, and
# on a source file of such a target that includes a Qt header. The links are
# walked once the whole tree is configured, so the order of the folders and
# links added later in a folder do not matter.
function(qb_check_no_qt target)
  get_property(targets GLOBAL PROPERTY QB_QT_FREE_TARGETS)
  if(NOT targets)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _qb_check_qt_free_targets)
  endif()
  set_property(GLOBAL APPEND PROPERTY QB_QT_FREE_TARGETS ${target})
endfunction()

function(_qb_check_qt_free_targets)
  get_property(targets GLOBAL PROPERTY QB_QT_FREE_TARGETS)
  foreach(target IN LISTS targets)
    _qb_check_no_qt_now(${target})
  endforeach()
endfunction()

function(_qb_check_no_qt_now target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "qb_check_no_qt: no target ${target}")
  endif()
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "Qt")
      message(FATAL_ERROR "${target} must not link Qt (through ${current})")
    endif()
    if(TARGET ${current})
      get_target_property(libs ${current} LINK_LIBRARIES)
      get_target_property(ilibs ${current} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS libs ilibs)
        if(lib AND NOT lib MATCHES "NOTFOUND$")
          list(APPEND pending ${lib})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()
