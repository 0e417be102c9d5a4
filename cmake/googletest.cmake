# Finds GoogleTest for the tests and sets QUILLON_HAVE_GTEST. An installed
# GoogleTest comes first; else its sources (Debian's googletest package puts
# them in /usr/src/googletest) are built as part of this project, without
# gmock and without install rules, so an install or a package never carries
# them. Without either, the tests are skipped and the assembler still builds.
set(QUILLON_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built when no installed GoogleTest is found")

function(quillon_find_googletest)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(QUILLON_HAVE_GTEST ON PARENT_SCOPE)
  elseif(EXISTS "${QUILLON_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(STATUS "GoogleTest: building it from ${QUILLON_GTEST_SOURCE_DIR}")
    quillon_add_googletest_sources()
    set(QUILLON_HAVE_GTEST ON PARENT_SCOPE)
  else()
    message(STATUS "GoogleTest not found (no package, no sources in ${QUILLON_GTEST_SOURCE_DIR}): unit and end-to-end tests are not built")
    set(QUILLON_HAVE_GTEST OFF PARENT_SCOPE)
  endif()
endfunction()

# Builds GoogleTest from its sources as it stands, without our warnings and
# without optimizing across files: it is someone else's code, checked by
# its own makers.
function(quillon_add_googletest_sources)
  set(BUILD_GMOCK OFF)
  set(INSTALL_GTEST OFF)
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION OFF)
  add_subdirectory("${QUILLON_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
endfunction()
