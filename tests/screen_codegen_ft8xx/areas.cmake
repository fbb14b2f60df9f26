# The FT8xx generator's two test areas, from this folder: ft8xx_codegen
# (unit/, no child processes) and ft8xx_codegen_e2e (e2e/: qbavr compiles
# the generated modules in the screen generators' private test
# installation, with its FT8xx stub libraries, and the real font library
# renders the fonts).
foreach(kind unit e2e)
  set(area ft8xx_codegen)
  if(kind STREQUAL "e2e")
    set(area ft8xx_codegen_e2e)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/screen_codegen_ft8xx/${kind}/*.cpp)
  add_executable(test_${area} ${srcs})
  target_link_libraries(test_${area} PRIVATE qb_designer_generators GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${area} PRIVATE QB_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}" QB_COMPILER_DIR="${QB_COMPILER_DIR}"
    QB_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # In batches like the areas of qb_add_test_area (cmake/QbArea.cmake).
  if(QB_TEST_UNITY AND NOT area IN_LIST QB_TEST_AREAS_WITHOUT_UNITY)
    set_target_properties(test_${area} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QB_TEST_UNITY_BATCH})
  endif()
  qb_add_suite_tests(test_${area} "${area}.")
endforeach()
if(TARGET screen_install AND TARGET qbsim)
  add_dependencies(test_ft8xx_codegen_e2e screen_install qbsim)
  target_compile_definitions(test_ft8xx_codegen_e2e PRIVATE QB_SCREEN_INSTALL_DIR="${QB_SCREEN_INSTALL_DIR}"
                                                            QB_QBSIM="$<TARGET_FILE:qbsim>")
endif()
