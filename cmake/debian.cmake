# What a Debian package carries besides the program: the maintainer, the
# copyright file in Debian's machine-readable format and the changelog of a
# native package, made from LICENSE and CHANGES.md. Included by install.cmake.

# The project has no mailing address of its own, so the package names the
# person who builds it: VESKO_MAINTAINER when set, otherwise DEBFULLNAME
# and DEBEMAIL from the environment, as Debian's own tools take them. Without
# either, the address says plainly that nobody was named: .invalid is the
# top-level domain reserved for addresses that cannot exist.
set(VESKO_MAINTAINER "" CACHE STRING
  "Maintainer of the Debian package, \"Name <address>\" (empty: DEBFULLNAME and DEBEMAIL)")
set(VESKO_MAINTAINER_UNSET "VESKO package builder <maintainer-not-set@vesko.invalid>")
if(NOT VESKO_MAINTAINER STREQUAL "")
  set(VESKO_PACKAGE_MAINTAINER "${VESKO_MAINTAINER}")
elseif("$ENV{DEBEMAIL}" MATCHES "^[^<>]+ <[^<>]+>$")
  set(VESKO_PACKAGE_MAINTAINER "$ENV{DEBEMAIL}")
elseif(NOT "$ENV{DEBEMAIL}" STREQUAL "" AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
  set(VESKO_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(VESKO_PACKAGE_MAINTAINER "${VESKO_MAINTAINER_UNSET}")
  message(STATUS "Debian package maintainer: none named; "
                 "set VESKO_MAINTAINER, or DEBFULLNAME and DEBEMAIL")
endif()
if(NOT VESKO_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "Debian package maintainer '${VESKO_PACKAGE_MAINTAINER}' "
                      "is not \"Name <address>\"")
endif()

set(VESKO_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)

# The copyright file: the license text of LICENSE, indented, with its empty
# lines written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VESKO_LICENSE_LINES)
list(FILTER VESKO_LICENSE_LINES EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(VESKO_LICENSE_TEXT "")
foreach(line IN LISTS VESKO_LICENSE_LINES)
  if(line STREQUAL "")
    string(APPEND VESKO_LICENSE_TEXT " .\n")
  else()
    string(APPEND VESKO_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
# LICENSE opens with its title and the copyright line, then an empty line.
string(REGEX REPLACE "^( \\.\n)+" "" VESKO_LICENSE_TEXT "${VESKO_LICENSE_TEXT}")
file(WRITE ${VESKO_DEBIAN_DIR}/copyright.new
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: VESKO

Files: *
Copyright: 2026 The VESKO developers
License: Expat
Comment: The MIT License, the file LICENSE of the sources.

License: Expat
${VESKO_LICENSE_TEXT}")
# Both rewritten only when they change, so a new configure does not
# repackage.
configure_file(${VESKO_DEBIAN_DIR}/copyright.new ${VESKO_DEBIAN_DIR}/copyright COPYONLY)
file(WRITE ${VESKO_DEBIAN_DIR}/maintainer.new "${VESKO_PACKAGE_MAINTAINER}\n")
configure_file(${VESKO_DEBIAN_DIR}/maintainer.new ${VESKO_DEBIAN_DIR}/maintainer COPYONLY)

add_custom_command(
  OUTPUT ${VESKO_DEBIAN_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DCHANGES=${PROJECT_SOURCE_DIR}/CHANGES.md -DPACKAGE=vesko
          "-DMAINTAINER=${VESKO_PACKAGE_MAINTAINER}" -DGZIP=${VESKO_GZIP}
          -DOUT=${VESKO_DEBIAN_DIR}/changelog.gz
          -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGES.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
          ${PROJECT_SOURCE_DIR}/cmake/changes.cmake ${VESKO_DEBIAN_DIR}/maintainer
  COMMENT "Writing the Debian changelog"
  VERBATIM)
add_custom_target(vesko_debian_docs ALL DEPENDS ${VESKO_DEBIAN_DIR}/changelog.gz)
