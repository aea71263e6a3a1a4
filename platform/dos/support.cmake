# Whether this compiler can build the real-mode programs: GNU g++ taking
# -m16. Sets the variable named by `result` in the caller's scope; shared by
# the build of VESKO.COM and by its tests.
include(CheckCXXSourceCompiles)

function(vesko_dos_supported result)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding -nostdlib -fno-pic -c")
  check_cxx_source_compiles("int f(int x) { return x + 1; }" VESKO_HAVE_M16)
  set(${result} ${VESKO_HAVE_M16} PARENT_SCOPE)
endfunction()
