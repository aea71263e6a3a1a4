# cmake -DVERSION=3.1 -DCOM=VESKO.COM -DSOURCE_DIR=<sources> -DZIP=zip
#       -DWORK=<scratch dir> -DOUT=VESKO.ZIP -P freedos-package.cmake
# Writes the FreeDOS package of VESKO.COM:
#   APPINFO/VESKO.LSM   the package description
#   BIN/VESKO.COM       the program
#   DOC/VESKO/          its manual, license and changes, DOS text
# Reproducible: every file gets the date of the version in CHANGES.md and
# mode 644, the entries stand in sorted order without directory entries, and
# zip -X leaves out the host's owners and time stamps.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/changes.cmake)

foreach(required VERSION COM SOURCE_DIR ZIP WORK OUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "freedos-package.cmake: ${required} is not given")
  endif()
endforeach()

vesko_read_changes("${SOURCE_DIR}/CHANGES.md" changes)
if(NOT VERSION IN_LIST changes_VERSIONS)
  message(FATAL_ERROR "CHANGES.md has no entry for version ${VERSION}")
endif()
set(date "${changes_${VERSION}_DATE}")

# DOS text: ASCII, lines that fit an 80-column screen without wrapping,
# CR LF line ends.
function(vesko_dos_text out text)
  if(text MATCHES "[^\n -~]")
    message(FATAL_ERROR "${out}: only printable ASCII belongs in a DOS text file")
  endif()
  # List separators and brackets would split the lines wrongly.
  string(REGEX REPLACE "[][;]" "x" lines "${text}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER 79)
      message(FATAL_ERROR "${out}: a line longer than 79 characters: ${line}")
    endif()
  endforeach()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${out}" "${text}")
endfunction()

set(stage "${WORK}/stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/APPINFO" "${stage}/BIN" "${stage}/DOC/VESKO")

vesko_dos_text("${stage}/APPINFO/VESKO.LSM" "Begin3
Title:          VESKO
Version:        ${VERSION}
Entered-date:   ${date}
Description:    Finds files by name or DOS wildcards in whole directory trees
Keywords:       file, find, locate, search, wildcard, delete, directory
Author:         The VESKO developers
Maintained-by:  The VESKO developers
Platforms:      DOS (MS-DOS, FreeDOS), 386 or later
Copying-policy: MIT License (DOC\\VESKO\\LICENSE.TXT)
End
")

file(READ "${SOURCE_DIR}/man/vesko-dos.txt" manual)
string(REPLACE "@VESKO_VERSION@" "${VERSION}" manual "${manual}")
vesko_dos_text("${stage}/DOC/VESKO/VESKO.TXT" "${manual}")
file(READ "${SOURCE_DIR}/LICENSE" license)
vesko_dos_text("${stage}/DOC/VESKO/LICENSE.TXT" "${license}")
file(READ "${SOURCE_DIR}/CHANGES.md" changes)
vesko_dos_text("${stage}/DOC/VESKO/CHANGES.TXT" "${changes}")
configure_file("${COM}" "${stage}/BIN/VESKO.COM" COPYONLY)

set(files APPINFO/VESKO.LSM BIN/VESKO.COM DOC/VESKO/CHANGES.TXT DOC/VESKO/LICENSE.TXT
          DOC/VESKO/VESKO.TXT)
list(SORT files)
list(TRANSFORM files PREPEND "${stage}/" OUTPUT_VARIABLE paths)
# zip keeps local time: the same zone for the dates set and the dates read.
set(ENV{TZ} UTC)
execute_process(COMMAND chmod 0644 ${paths} RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND touch -d "${date} 00:00:00" ${paths} RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "could not set the mode and date of the package's files")
endif()

string(REPLACE ";" "\n" list "${files}\n")
file(WRITE "${WORK}/files" "${list}")
file(REMOVE "${OUT}.new")
execute_process(COMMAND "${ZIP}" -X -D -9 -q "${OUT}.new" -@
                INPUT_FILE "${WORK}/files" WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zip failed on ${OUT}")
endif()
file(RENAME "${OUT}.new" "${OUT}")
