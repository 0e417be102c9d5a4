# A release build is optimized across files: the passes call small procedures
# of other subsystems for every statement. Included before the targets are
# defined; `skip` is a true value (ON, TRUE) when nothing is to be changed,
# as for the sanitizer and fuzz builds.
macro(quillon_optimize_across_files skip)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT ${skip})
    include(CheckIPOSupported)
    check_ipo_supported(RESULT QUILLON_IPO LANGUAGES CXX)
    if(QUILLON_IPO)
      set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
    endif()
  endif()
endmacro()
