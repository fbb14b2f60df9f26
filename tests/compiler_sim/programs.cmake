# The simulator tests: link simavr (the reference simulator of the
# differential test) and build the C test programs with avr-gcc for each
# device and optimisation level into the build tree.
if(NOT TARGET test_compiler_sim)
  return()
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(QB_SIMAVR QUIET IMPORTED_TARGET simavr)
endif()
if(QB_SIMAVR_FOUND)
  target_link_libraries(test_compiler_sim PRIVATE PkgConfig::QB_SIMAVR)
  target_link_libraries(test_compiler_sim PRIVATE qb_devkit_simavr_lsan)
  target_compile_definitions(test_compiler_sim PRIVATE QB_HAVE_SIMAVR=1)
endif()

find_program(QB_AVR_GCC avr-gcc)
find_program(QB_AVR_OBJCOPY avr-objcopy)
if(QB_AVR_GCC AND QB_AVR_OBJCOPY)
  set(qb_prog_src ${CMAKE_CURRENT_SOURCE_DIR}/compiler_sim/programs)
  set(qb_prog_out ${CMAKE_CURRENT_BINARY_DIR}/compiler_sim/programs)
  file(GLOB qb_programs CONFIGURE_DEPENDS ${qb_prog_src}/*.c)
  set(qb_hex_files)
  foreach(src ${qb_programs})
    get_filename_component(prog ${src} NAME_WE)
    foreach(mcu atmega328p atmega2560 attiny85)
      foreach(opt O0 Os)
        set(base ${qb_prog_out}/${prog}-${mcu}-${opt})
        add_custom_command(
          OUTPUT ${base}.hex
          COMMAND ${CMAKE_COMMAND} -E make_directory ${qb_prog_out}
          COMMAND ${QB_AVR_GCC} -mmcu=${mcu} -${opt} -o ${base}.elf ${src} -lm
          COMMAND ${QB_AVR_OBJCOPY} -O ihex -R .eeprom ${base}.elf ${base}.hex
          DEPENDS ${src}
          COMMENT "avr-gcc ${prog}.c for ${mcu} -${opt}"
          VERBATIM)
        list(APPEND qb_hex_files ${base}.hex)
      endforeach()
    endforeach()
  endforeach()
  add_custom_target(qb_sim_programs DEPENDS ${qb_hex_files})
  add_dependencies(test_compiler_sim qb_sim_programs)
  target_compile_definitions(test_compiler_sim PRIVATE QB_SIM_PROGRAM_DIR="${qb_prog_out}")
endif()
