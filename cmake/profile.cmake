# The profile-guided Release build, asked for with
# -DQUILLON_PROFILE_GUIDED=ON (the plain build is the default). Where it
# applies (a single-config Release build with GCC, no sanitizers, no fuzz
# targets, python3 at hand), quillon is first built instrumented in the sub-tree profile/ of the build
# directory, run on a generated program and the examples, and then built
# again with the branch and call counts of those runs.
#
# Each instrumented object writes its .gcda file next to itself, and
# -fprofile-use looks for it next to the object being compiled. GCC also
# folds the object's path into the profile of each function that is local
# to its file, so the two trees compile quillon's objects under one name:
# both build the core's sources into quillon itself, in
# CMakeFiles/quillon.dir/src/..., and the profiles are copied to the same
# places in the main tree.

# Sets QUILLON_PROFILE_APPLIES when a profile-guided build can be made here.
macro(quillon_profile_applies)
  set(QUILLON_PROFILE_APPLIES OFF)
  get_property(quillon_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     AND NOT QUILLON_SANITIZE AND NOT QUILLON_FUZZ AND NOT quillon_multi_config)
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
      set(QUILLON_PROFILE_APPLIES ON)
    endif()
  endif()
endmacro()

option(QUILLON_PROFILE_GUIDED
  "Train the Release build on a generated program and build it with the profile (GCC)" OFF)
if(QUILLON_PROFILE_GUIDED)
  quillon_profile_applies()
  if(NOT QUILLON_PROFILE_APPLIES)
    message(FATAL_ERROR "QUILLON_PROFILE_GUIDED=ON needs a single-config Release build with GCC, "
            "without QUILLON_SANITIZE or QUILLON_FUZZ, and python3; this one is "
            "CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} with ${CMAKE_CXX_COMPILER_ID}.")
  endif()
endif()
option(QUILLON_PROFILE_TRAINING "Build the instrumented quillon of a training run" OFF)
mark_as_advanced(QUILLON_PROFILE_TRAINING)

# The flags that make the training tree's objects write profiles, and those
# that compile the main tree's quillon with them. Every object of the
# training tree writes its profile, so -Wmissing-profile stays on: an object
# whose profile is not found is reported rather than quietly left plain.
set(QUILLON_PROFILE_GENERATE_FLAGS -fprofile-generate -fprofile-update=single)
set(QUILLON_PROFILE_USE_FLAGS -fprofile-use)

# Builds the executable `exe` (with the core's sources among its own) with
# the profile of a training run, which is made first.
function(quillon_build_with_profile exe)
  set(tree ${CMAKE_BINARY_DIR}/profile)
  set(stamp ${tree}/trained.stamp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/profile_train.cmake)
  list(JOIN QUILLON_PROFILE_GENERATE_FLAGS " " generate)
  # The training tree's settings, in a file that is written only when they
  # change: the training depends on it and runs again then.
  set(settings ${CMAKE_BINARY_DIR}/profile-settings.txt)
  file(CONFIGURE OUTPUT ${settings} CONTENT
"compiler ${CMAKE_CXX_COMPILER}
flags ${CMAKE_CXX_FLAGS} ${generate}
release flags ${CMAKE_CXX_FLAGS_RELEASE}
linker flags ${CMAKE_EXE_LINKER_FLAGS}
generator ${CMAKE_GENERATOR}
")
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*
       ${PROJECT_SOURCE_DIR}/examples/* ${PROJECT_SOURCE_DIR}/tools/programs/*.py
       ${PROJECT_SOURCE_DIR}/tools/programs/*.tsv)
  list(APPEND inputs ${PROJECT_SOURCE_DIR}/CMakeLists.txt ${PROJECT_SOURCE_DIR}/cmake/optimize.cmake
       ${PROJECT_SOURCE_DIR}/cmake/package.cmake ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ${script}
       ${PROJECT_SOURCE_DIR}/bench/gen_workload.py ${settings})
  # The recursive make of the Makefile generators shares the parallel jobs
  # of the outer one; other generators are driven through cmake --build.
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_training $(MAKE) -C ${tree} quillon)
  else()
    set(build_training ${CMAKE_COMMAND} --build ${tree} --target quillon)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSTEP=configure -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTREE=${tree}
            -DGENERATOR=${CMAKE_GENERATOR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
            -DCXX_COMPILER=${CMAKE_CXX_COMPILER} "-DCXX_FLAGS=${CMAKE_CXX_FLAGS} ${generate}"
            "-DCXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}"
            "-DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}" -P ${script}
    COMMAND ${build_training}
    COMMAND ${CMAKE_COMMAND} -DSTEP=train -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTREE=${tree}
            -DOBJECTS=CMakeFiles/${exe}.dir -DMAIN_DIR=${CMAKE_BINARY_DIR}
            -DPYTHON=${Python3_EXECUTABLE} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${inputs}
    COMMENT "Training quillon on a generated program for the profile-guided build"
    USES_TERMINAL VERBATIM)
  add_custom_target(quillon_profile DEPENDS ${stamp})
  # Every object of quillon is compiled again after a training run, with
  # its profile. The stamp is a property of the source files in this
  # directory only: the core library, defined in src/ from the same files,
  # neither waits for it nor is compiled again.
  get_target_property(sources ${exe} SOURCES)
  set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
  add_dependencies(${exe} quillon_profile)
  target_compile_options(${exe} PRIVATE ${QUILLON_PROFILE_USE_FLAGS})
  target_link_options(${exe} PRIVATE ${QUILLON_PROFILE_USE_FLAGS})
  message(STATUS "Profile-guided build: on, trained in ${tree}")
endfunction()
