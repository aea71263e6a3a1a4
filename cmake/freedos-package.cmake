# cmake -DVERSION=3.2 -DCOM=VESKO.COM -DMAP=vesko_dos.map -DSOURCE_DIR=<sources>
#       -DZIP=zip -DWORK=<scratch dir> -DOUT=VESKO.ZIP -P freedos-package.cmake
# Writes the FreeDOS package of VESKO.COM:
#   APPINFO/VESKO.LSM   the package description
#   BIN/VESKO.COM       the program
#   DOC/VESKO/          its manual, license and changes, DOS text
# The manual and CHANGES.TXT give the program's size, from the file, and
# the memory it needs, from its linker map (image, zeroed data and stack,
# which its start-up checks that DOS gave it). Reproducible: every file
# gets the date of the version in CHANGES.md (reproducible-zip.cmake).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/changes.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-zip.cmake)

vesko_package_start(freedos-package.cmake VERSION COM MAP SOURCE_DIR ZIP WORK OUT)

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

# 27499 as 27,499.
function(vesko_grouped number out)
  set(text "")
  while(number GREATER_EQUAL 1000)
    math(EXPR rest "${number} % 1000")
    math(EXPR number "${number} / 1000")
    string(LENGTH "${rest}" length)
    if(length LESS 3)
      math(EXPR pad "3 - ${length}")
      string(REPEAT "0" ${pad} zeros)
      set(rest "${zeros}${rest}")
    endif()
    set(text ",${rest}${text}")
  endwhile()
  set(${out} "${number}${text}" PARENT_SCOPE)
endfunction()

file(SIZE "${COM}" com_bytes)
file(STRINGS "${MAP}" paragraphs_line REGEX "^ +0x[0-9a-f]+ +__image_paragraphs = ")
if(NOT paragraphs_line MATCHES "0x([0-9a-f]+) +__image_paragraphs")
  message(FATAL_ERROR "${MAP} gives no __image_paragraphs")
endif()
math(EXPR memory_bytes "0x${CMAKE_MATCH_1} * 16")
math(EXPR memory_kb "(${memory_bytes} + 1023) / 1024")
vesko_grouped(${com_bytes} com_size)
vesko_grouped(${memory_bytes} memory)
set(com_size "${com_size} bytes")
set(memory "${memory} bytes (${memory_kb} KB)")

# The figures in a text; no placeholder may be left.
function(vesko_figures out text)
  string(REPLACE "@VESKO_VERSION@" "${VERSION}" text "${text}")
  string(REPLACE "@VESKO_COM_SIZE@" "${com_size}" text "${text}")
  string(REPLACE "@VESKO_COM_MEMORY@" "${memory}" text "${text}")
  if(text MATCHES "@VESKO_[A-Z_]+@")
    message(FATAL_ERROR "an unknown placeholder: ${CMAKE_MATCH_0}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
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
vesko_figures(manual "${manual}")
vesko_dos_text("${stage}/DOC/VESKO/VESKO.TXT" "${manual}")
file(READ "${SOURCE_DIR}/LICENSE" license)
vesko_dos_text("${stage}/DOC/VESKO/LICENSE.TXT" "${license}")
# CHANGES.TXT: what each version changed for VESKO.COM, the version's
# entries ending with the figures of the VESKO.COM packaged beside it.
list(APPEND changes_${VERSION}_ENTRIES_DOS "VESKO.COM as packaged here: a file of @VESKO_COM_SIZE@ that needs
@VESKO_COM_MEMORY@ of free conventional memory.")
vesko_changes_plain(changes DOS "VESKO.COM: what each version changed, newest first." changes)
vesko_figures(changes "${changes}")
vesko_dos_text("${stage}/DOC/VESKO/CHANGES.TXT" "${changes}")
configure_file("${COM}" "${stage}/BIN/VESKO.COM" COPYONLY)

set(files APPINFO/VESKO.LSM BIN/VESKO.COM DOC/VESKO/CHANGES.TXT DOC/VESKO/LICENSE.TXT
          DOC/VESKO/VESKO.TXT)
list(SORT files)
vesko_reproducible_zip("${stage}" "${date}" "${ZIP}" "${WORK}" "${OUT}" ${files})
