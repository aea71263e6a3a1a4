# cmake -DVERSION=3.2 -DSOURCE_DIR=<sources> -DGZIP=gzip -DOUT=man/vesko.1
#       -P man-page.cmake
# Writes the man page with the version the build hands out and that
# version's date in CHANGES.md, and beside it the page compressed with
# gzip -9n (no name or time stamp), so the same sources give the same file.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/changes.cmake)

vesko_package_start(man-page.cmake VERSION SOURCE_DIR GZIP OUT)

file(READ "${SOURCE_DIR}/man/vesko.1" page)
string(REPLACE "@VESKO_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@VESKO_DATE@" "${date}" page "${page}")
if(page MATCHES "@VESKO_[A-Z_]+@")
  message(FATAL_ERROR "man/vesko.1: an unknown placeholder: ${CMAKE_MATCH_0}")
endif()
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}" "${page}")
execute_process(COMMAND "${GZIP}" -9nc "${OUT}" OUTPUT_FILE "${OUT}.gz" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${OUT}")
endif()
