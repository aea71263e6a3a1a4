# Installation of the Linux program with its man page, shell functions,
# completions, copyright and changelog (`cmake --install`, DESTDIR honoured),
# and its Debian package (`cpack -G DEB`).
include(GNUInstallDirs)

# The man page gets the version and its date from the build, and is
# installed compressed, without name or time stamp in the gzip header, so
# the same sources always give the same file.
find_program(VESKO_GZIP gzip REQUIRED)
set(VESKO_MAN_SOURCE ${PROJECT_SOURCE_DIR}/man/vesko.1)
set(VESKO_MAN_PAGE ${PROJECT_BINARY_DIR}/man/vesko.1)
add_custom_command(
  OUTPUT ${VESKO_MAN_PAGE} ${VESKO_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DGZIP=${VESKO_GZIP} -DOUT=${VESKO_MAN_PAGE} -P ${PROJECT_SOURCE_DIR}/cmake/man-page.cmake
  DEPENDS ${VESKO_MAN_SOURCE} ${PROJECT_SOURCE_DIR}/CHANGES.md ${PROJECT_SOURCE_DIR}/cmake/man-page.cmake
          ${PROJECT_SOURCE_DIR}/cmake/changes.cmake
  COMMENT "Writing the man page"
  VERBATIM)
add_custom_target(vesko_man ALL DEPENDS ${VESKO_MAN_PAGE}.gz)

include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

install(TARGETS vesko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack's, or `cmake --install --strip`) also drops the
# compilers' version notes, as Debian's own packaging tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vesko\"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"strip --remove-section=.comment failed\")
    endif()
  endif()")
install(FILES ${VESKO_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/shell/vesko.bash ${PROJECT_SOURCE_DIR}/shell/vesko.zsh
              ${PROJECT_SOURCE_DIR}/shell/vesko.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vesko/shell)
install(FILES ${PROJECT_SOURCE_DIR}/completions/vesko.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vesko)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_vesko
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/completions/vesko.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${VESKO_DEBIAN_DIR}/copyright ${VESKO_DEBIAN_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: everything above under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VESKO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VESKO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS-style file locator for the terminal")
# The summary above is the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"VESKO finds files named by plain name or DOS wildcards (* and ?),
optionally after a drive and directory, in whole directory trees, and
reports each match with size, attributes, date and directory, or path
and name only. It can filter the matches, delete them with or without a
question, page the listing, and leave the shell in a match's directory
(shell functions for bash, zsh and fish are included). DOS drive letters
are mapped onto host directories. Released under the MIT license.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
