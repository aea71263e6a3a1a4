# cmake -DCHANGES=CHANGES.md -DPACKAGE=vesko -DMAINTAINER="Name <address>"
#       -DGZIP=gzip -DOUT=changelog.gz -P debian-changelog.cmake
# Writes the Debian changelog of the native package, one entry per version
# of CHANGES.md, with what that version changed for the Linux program,
# compressed with gzip -9n so that the same input always gives the same
# file.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/changes.cmake)

vesko_require(debian-changelog.cmake CHANGES PACKAGE MAINTAINER GZIP OUT)

# Day of the week of a Gregorian date, 0 for Sunday.
function(vesko_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

# The date of a changelog trailer (RFC 5322), midnight UTC of the given day.
function(vesko_trailer_date iso out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  vesko_weekday(${year} ${month} ${day} weekday)
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  math(EXPR index "${month} - 1")
  list(GET months ${index} month_name)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${day_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

vesko_read_changes("${CHANGES}" changes)
set(text "")
foreach(version IN LISTS changes_VERSIONS)
  vesko_version_entries(changes ${version} LINUX "  * " entries)
  if(entries STREQUAL "")
    continue()
  endif()
  if(NOT text STREQUAL "")
    string(APPEND text "\n")
  endif()
  string(APPEND text "${PACKAGE} (${version}) unstable; urgency=medium\n\n${entries}")
  vesko_trailer_date("${changes_${version}_DATE}" date)
  string(APPEND text "\n -- ${MAINTAINER}  ${date}\n")
endforeach()
vesko_changes_text(text)

get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND "${GZIP}" -9nc "${plain}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
