# The FreeDOS package build/dos/VESKO.ZIP, made whenever VESKO.COM (and its
# linker map), its documentation or CHANGES.md change. Included where VESKO.COM is built.
find_program(VESKO_ZIP zip REQUIRED)

# The script with this build's settings, so that the package can be made
# again elsewhere (-DOUT=... -DWORK=...), as the tests do to prove that it
# comes out the same.
set(VESKO_FREEDOS_SCRIPT ${VESKO_DOS_OUT}/freedos-package.cmake)
file(WRITE ${VESKO_FREEDOS_SCRIPT}.new
"set(VERSION \"${PROJECT_VERSION}\")
set(COM \"${VESKO_DOS_OUT}/VESKO.COM\")
set(MAP \"${VESKO_DOS_OUT}/vesko_dos.map\")
set(SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(ZIP \"${VESKO_ZIP}\")
if(NOT DEFINED OUT)
  set(OUT \"${VESKO_DOS_OUT}/VESKO.ZIP\")
endif()
if(NOT DEFINED WORK)
  set(WORK \"${VESKO_DOS_OUT}/freedos\")
endif()
include(\"${PROJECT_SOURCE_DIR}/cmake/freedos-package.cmake\")
")
# Rewritten only when it changes, so a new configure does not repackage.
configure_file(${VESKO_FREEDOS_SCRIPT}.new ${VESKO_FREEDOS_SCRIPT} COPYONLY)

add_custom_command(
  OUTPUT ${VESKO_DOS_OUT}/VESKO.ZIP
  COMMAND ${CMAKE_COMMAND} -P ${VESKO_FREEDOS_SCRIPT}
  DEPENDS ${VESKO_DOS_OUT}/VESKO.COM ${VESKO_FREEDOS_SCRIPT}
          ${PROJECT_SOURCE_DIR}/cmake/freedos-package.cmake ${PROJECT_SOURCE_DIR}/cmake/changes.cmake
          ${PROJECT_SOURCE_DIR}/cmake/reproducible-zip.cmake
          ${PROJECT_SOURCE_DIR}/man/vesko-dos.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/CHANGES.md
  COMMENT "Writing the FreeDOS package VESKO.ZIP"
  VERBATIM)
add_custom_target(vesko_freedos_package ALL DEPENDS ${VESKO_DOS_OUT}/VESKO.ZIP)
add_dependencies(vesko_freedos_package vesko_dos_image)
