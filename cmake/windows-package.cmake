# cmake -DVERSION=3.2 -DEXE=vesko.exe -DSTRIP=strip -DSOURCE_DIR=<sources>
#       -DZIP=zip -DWORK=<scratch dir> -DOUT=vesko-3.2-win64.zip
#       -P windows-package.cmake
# Writes the Windows zip, every file at its top, so that it unpacks into
# the folder its README names:
#   vesko.exe  vesko.cmd  vesko.ps1  README.txt  CHANGES.txt  LICENSE.txt
# CHANGES.txt holds what each version changed for vesko.exe.
# The texts get CR LF line ends. Reproducible as VESKO.ZIP is: every file
# gets the date of the version in CHANGES.md (reproducible-zip.cmake), and
# the program's own time stamp that date too.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/changes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-zip.cmake)

vesko_package_start(windows-package.cmake VERSION EXE STRIP SOURCE_DIR ZIP WORK OUT)

# A text as Windows keeps it: CR LF line ends, whatever the source has.
function(vesko_windows_text out source)
  file(READ "${source}" text)
  string(REPLACE "@VESKO_VERSION@" "${VERSION}" text "${text}") # the version the build hands over
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${out}" "${text}")
endfunction()

set(stage "${WORK}/stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
# The PE header's time stamp, which strip writes anew, is the version's date.
execute_process(COMMAND date -u -d "${date} 00:00:00" +%s OUTPUT_VARIABLE epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not read the date ${date}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
execute_process(COMMAND "${STRIP}" -o "${stage}/vesko.exe" "${EXE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not strip ${EXE}")
endif()
vesko_windows_text("${stage}/vesko.cmd" "${SOURCE_DIR}/shell/vesko.cmd")
vesko_windows_text("${stage}/vesko.ps1" "${SOURCE_DIR}/shell/vesko.ps1")
vesko_windows_text("${stage}/README.txt" "${SOURCE_DIR}/platform/win32/README.txt")
vesko_windows_text("${stage}/LICENSE.txt" "${SOURCE_DIR}/LICENSE")
vesko_changes_plain(changes WINDOWS "vesko.exe: what each version changed, newest first." changes)
file(WRITE "${WORK}/CHANGES.txt" "${changes}")
vesko_windows_text("${stage}/CHANGES.txt" "${WORK}/CHANGES.txt")

set(files CHANGES.txt LICENSE.txt README.txt vesko.cmd vesko.exe vesko.ps1)
vesko_reproducible_zip("${stage}" "${date}" "${ZIP}" "${WORK}" "${OUT}" ${files})
