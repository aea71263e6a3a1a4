# Reads CHANGES.md, the one record of what each version holds, for the
# packages' changelogs. Works in script mode (cmake -P) and in a project.
#
# Under each version's heading the entries stand in groups, each under a
# heading of its own: what every program got, what the Linux and Windows
# programs got, and what each program alone got.
#
# vesko_read_changes(FILE PREFIX) sets, in the caller's scope:
#   PREFIX_VERSIONS                the versions, newest first
#   PREFIX_<version>_DATE          its date, YYYY-MM-DD
#   PREFIX_<version>_ENTRIES       all its entries, each one's lines joined
#                                  by "\n"
#   PREFIX_<version>_ENTRIES_<key> those of one group, <key> one of
#                                  EVERY LONGNAMES LINUX WINDOWS DOS
# A heading or a line that does not fit the file's layout is an error, so a
# slip in CHANGES.md stops the build instead of losing an entry.

# The group headings, and the key of each.
set(VESKO_CHANGES_GROUPS
  "Every program" EVERY
  "Linux and Windows" LONGNAMES
  "Linux (vesko)" LINUX
  "Windows (vesko.exe)" WINDOWS
  "DOS (VESKO.COM)" DOS)

# The groups each program's changelog takes.
set(VESKO_CHANGES_FOR_LINUX EVERY LONGNAMES LINUX)
set(VESKO_CHANGES_FOR_WINDOWS EVERY LONGNAMES WINDOWS)
set(VESKO_CHANGES_FOR_DOS EVERY DOS)

# CMake lists split at semicolons and treat brackets specially: the text
# carries placeholders for them until vesko_changes_text() puts them back.
function(vesko_changes_text var)
  set(text "${${var}}")
  string(REPLACE "@VESKO_SEMICOLON@" ";" text "${text}")
  string(REPLACE "@VESKO_LBRACKET@" "[" text "${text}")
  string(REPLACE "@VESKO_RBRACKET@" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

macro(_vesko_changes_flush)
  if(NOT entry STREQUAL "")
    list(APPEND entries_${version} "${entry}")
    list(APPEND entries_${version}_${group} "${entry}")
    set(entry "")
  endif()
endmacro()

function(vesko_read_changes file prefix)
  file(READ "${file}" text)
  string(REPLACE ";" "@VESKO_SEMICOLON@" text "${text}")
  string(REPLACE "[" "@VESKO_LBRACKET@" text "${text}")
  string(REPLACE "]" "@VESKO_RBRACKET@" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(versions "")
  set(version "")
  set(group "")
  set(entry "")
  set(number 0)
  set(headings "")
  set(keys "")
  set(at 0)
  foreach(item IN LISTS VESKO_CHANGES_GROUPS)
    math(EXPR odd "${at} % 2")
    if(odd)
      list(APPEND keys "${item}")
    else()
      list(APPEND headings "${item}")
    endif()
    math(EXPR at "${at} + 1")
  endforeach()
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    set(where "${file}:${number}")
    string(REGEX REPLACE "@VESKO_[A-Z]+@" "x" bare "${line}")
    string(LENGTH "${bare}" length)
    if(length GREATER 76)
      message(FATAL_ERROR "${where}: longer than 76 characters")
    endif()
    if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9])\\)$")
      _vesko_changes_flush()
      set(version "${CMAKE_MATCH_1}")
      if(version IN_LIST versions)
        message(FATAL_ERROR "${where}: version ${version} a second time")
      endif()
      list(APPEND versions "${version}")
      set(${prefix}_${version}_DATE "${CMAKE_MATCH_2}" PARENT_SCOPE)
      set(entries_${version} "")
      foreach(key IN LISTS keys)
        set(entries_${version}_${key} "")
      endforeach()
      set(group "")
    elseif(line MATCHES "^### (.+)$" AND NOT version STREQUAL "")
      _vesko_changes_flush()
      list(FIND headings "${CMAKE_MATCH_1}" index)
      if(index EQUAL -1)
        message(FATAL_ERROR "${where}: a group heading is one of: ${headings}")
      endif()
      list(GET keys ${index} group)
    elseif(line MATCHES "^##")
      message(FATAL_ERROR "${where}: a version heading is '## VERSION (YYYY-MM-DD)'")
    elseif(version STREQUAL "")
      # The title and the maintainers' note.
    elseif(line MATCHES "^- (.+)$" AND group STREQUAL "")
      message(FATAL_ERROR "${where}: an entry before its group's heading ('### ...')")
    elseif(line MATCHES "^- (.+)$")
      _vesko_changes_flush()
      set(entry "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ].*)$" AND NOT entry STREQUAL "")
      string(APPEND entry "\n${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
      _vesko_changes_flush()
    else()
      message(FATAL_ERROR "${where}: not an entry ('- ') or its continuation ('  ')")
    endif()
  endforeach()
  _vesko_changes_flush()
  if(versions STREQUAL "")
    message(FATAL_ERROR "${file}: no version")
  endif()
  foreach(version IN LISTS versions)
    if(entries_${version} STREQUAL "")
      message(FATAL_ERROR "${file}: version ${version} has no entry")
    endif()
    set(${prefix}_${version}_ENTRIES "${entries_${version}}" PARENT_SCOPE)
    foreach(key IN LISTS keys)
      set(${prefix}_${version}_ENTRIES_${key} "${entries_${version}_${key}}" PARENT_SCOPE)
    endforeach()
  endforeach()
  set(${prefix}_VERSIONS "${versions}" PARENT_SCOPE)
endfunction()

# vesko_require(SCRIPT VARIABLES...): stops a script unless every variable
# named was given (-D).
macro(vesko_require script)
  foreach(required ${ARGN})
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "${script}: ${required} is not given")
    endif()
  endforeach()
endmacro()

# vesko_package_start(SCRIPT VARIABLES...): the start of a package script:
# stops unless every variable named was given (-D), reads CHANGES.md from
# SOURCE_DIR into changes_*, and sets `date` to VERSION's date there.
macro(vesko_package_start script)
  vesko_require(${script} ${ARGN})
  vesko_read_changes("${SOURCE_DIR}/CHANGES.md" changes)
  if(NOT VERSION IN_LIST changes_VERSIONS)
    message(FATAL_ERROR "CHANGES.md has no entry for version ${VERSION}")
  endif()
  set(date "${changes_${VERSION}_DATE}")
endmacro()

# vesko_version_entries(PREFIX VERSION PROGRAM BULLET OUT): what VERSION
# changed for one program (LINUX, WINDOWS or DOS), from what
# vesko_read_changes(... PREFIX) read, as plain text: each entry behind
# BULLET, its further lines below its first word, Markdown's code quotes
# left out; `OUT` is empty when the version has no entry for it.
function(vesko_version_entries prefix version program bullet out)
  set(entries "")
  foreach(key IN LISTS VESKO_CHANGES_FOR_${program})
    list(APPEND entries ${${prefix}_${version}_ENTRIES_${key}})
  endforeach()
  string(LENGTH "${bullet}" width)
  string(REPEAT " " ${width} indent)
  set(text "")
  foreach(entry IN LISTS entries)
    string(REPLACE "`" "" entry "${entry}")
    string(REPLACE "\n" "\n${indent}" entry "${entry}")
    string(APPEND text "${bullet}${entry}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# vesko_changes_plain(PREFIX PROGRAM TITLE OUT): the changelog of one
# program (LINUX, WINDOWS or DOS) as plain text for its users, from what
# vesko_read_changes(... PREFIX) read: the title, then for each version
# with entries for it a heading underlined and its entries, Markdown's
# code quotes left out. `OUT` gets the text with LF line ends. An entry of
# the package's own is added to PREFIX_<version>_ENTRIES_<key> before.
function(vesko_changes_plain prefix program title out)
  set(text "${title}\n")
  foreach(version IN LISTS ${prefix}_VERSIONS)
    vesko_version_entries(${prefix} ${version} ${program} "- " entries)
    if(entries STREQUAL "")
      continue()
    endif()
    set(heading "${version} (${${prefix}_${version}_DATE})")
    string(LENGTH "${heading}" length)
    string(REPEAT "-" ${length} rule)
    string(APPEND text "\n${heading}\n${rule}\n${entries}")
  endforeach()
  vesko_changes_text(text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
