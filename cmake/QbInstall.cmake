# cmake --install lays out an installation in the usual prefix layout:
#
#   bin/                 the programs: qbavr, qbsim, quorIDE, Branwick,
#                        quorBootloader, glyphforge
#   lib/                 the font library libglyphforge.so
#   include/             its C interface glyphforge.h
#   share/quorbasic/     what the programs read, laid out as the build tree's
#                        compiler folder (build/<type>/qbavr/): Defs/ and
#                        Uses/ with the shipped sources, help/, Examples/,
#                        "Board Defs/", Resources/, the colour schemes, the
#                        programmer's "MCU Settings.INI" and the bootloader's
#                        device list; qbavr and Tools/<program>/<program> are
#                        links to the programs in bin/, as they are links or
#                        the programs themselves in the build tree.
#
# A program in <prefix>/bin/ takes <prefix>/share/quorbasic/ as its data
# folder (platform::DataFolderOf). The installation is only read: what the
# compiler builds from its sources goes to each user's cache folder.
include(GNUInstallDirs)
set(QB_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quorbasic)
file(RELATIVE_PATH qb_data_to_bin /${QB_INSTALL_DATA_DIR} /${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH qb_tools_to_bin /${QB_INSTALL_DATA_DIR}/Tools/x /${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH qb_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})

function(qb_install_program target)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${qb_bin_to_lib}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

foreach(program qbavr qbsim quorIDE Branwick quorBootloader glyphforge_cli)
  qb_install_program(${program})
endforeach()
install(TARGETS glyphforge LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/fontlib/glyphforge.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The compiler folder of the build tree, without the programs, the links to
# them and anything compiled.
install(DIRECTORY ${QB_COMPILER_DIR}/ DESTINATION ${QB_INSTALL_DATA_DIR}
        REGEX "/qbavr/qbavr$" EXCLUDE
        PATTERN "quorIDE" EXCLUDE
        PATTERN "Tools" EXCLUDE
        PATTERN "*.qcl" EXCLUDE
        PATTERN "*.asm" EXCLUDE)
if(TARGET Branwick_settings)
  install(FILES "$<TARGET_FILE_DIR:Branwick>/MCU Settings.INI" DESTINATION ${QB_INSTALL_DATA_DIR})
endif()
if(TARGET quorBootloader)
  install(FILES ${QB_BOOTLOADER_DIR}/ovHwDevices.xml DESTINATION ${QB_INSTALL_DATA_DIR})
endif()

# The links: "qbavr" beside the data (the IDE starts the compiler of its
# folder) and the programs of the Tools menu.
set(qb_links "qbavr=${qb_data_to_bin}/qbavr")
foreach(program Branwick quorBootloader)
  if(TARGET ${program})
    list(APPEND qb_links "Tools/${program}/${program}=${qb_tools_to_bin}/${program}")
  endif()
endforeach()
install(CODE "
  set(data \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QB_INSTALL_DATA_DIR}\")
  foreach(link ${qb_links})
    string(REPLACE \"=\" \";\" parts \"\${link}\")
    list(GET parts 0 name)
    list(GET parts 1 target)
    get_filename_component(folder \"\${data}/\${name}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(REMOVE \"\${data}/\${name}\")
    file(CREATE_LINK \"\${target}\" \"\${data}/\${name}\" SYMBOLIC)
    message(STATUS \"Installing: \${data}/\${name} -> \${target}\")
  endforeach()
")
