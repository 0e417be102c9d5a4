# The steps of the training run of the profile-guided build, run with
# `cmake -DSTEP=... -P`:
#   configure  configures the instrumented tree TREE from SOURCE_DIR;
#   train      runs TREE/quillon on a generated program and the examples,
#              copies the profiles it writes below OBJECTS (quillon's object
#              directory) to the same places in the main tree MAIN_DIR, then
#              touches STAMP.
# Between the two the caller builds TREE's quillon.
cmake_minimum_required(VERSION 3.20)

# Runs a command and stops with its output when it fails.
function(run_or_stop dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "training step failed (status ${status}): ${command}\n${out}")
  endif()
endfunction()

# Configures the instrumented tree, with the tests and the profile-guided
# build off; cmake's output is shown only when it fails.
function(configure_training_tree)
  set(args -S ${SOURCE_DIR} -B ${TREE} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${CXX_FLAGS}
      -DCMAKE_CXX_FLAGS_RELEASE=${CXX_FLAGS_RELEASE} -DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}
      -DQUILLON_TESTS=OFF -DQUILLON_PROFILE_GUIDED=OFF -DQUILLON_PROFILE_TRAINING=ON)
  if(MAKE_PROGRAM)
    list(APPEND args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run_or_stop(${SOURCE_DIR} ${CMAKE_COMMAND} ${args})
endfunction()

# Removes the .gcda files below dir.
function(remove_profiles dir)
  file(GLOB_RECURSE old LIST_DIRECTORIES false ${dir}/*.gcda)
  if(old)
    file(REMOVE ${old})
  endif()
endfunction()

# Runs the instrumented quillon on the training programs in work: the
# generated one plain, with --extended, and with a listing, a symbol file
# and a dependency file; then every example.
function(run_training_programs work)
  set(quillon ${TREE}/quillon)
  run_or_stop(${work} ${PYTHON} ${SOURCE_DIR}/bench/gen_workload.py --lines 150000 --seed 7
              --no-gnu ${work}/generated)
  set(generated ${work}/generated)
  run_or_stop(${generated} ${quillon} main.asm train.v64)
  run_or_stop(${generated} ${quillon} --extended main.asm train.v64)
  run_or_stop(${generated} ${quillon} --listing train.lst --symbols train.sym --depfile train.d
              main.asm train.v64)
  # The examples, in the larger language that some of them are written in;
  # the cartridge one again with its checksum filled.
  file(GLOB examples ${SOURCE_DIR}/examples/*.asm)
  foreach(example ${examples})
    run_or_stop(${work} ${quillon} --extended --include-dir ${SOURCE_DIR}/examples ${example}
                example.z64)
  endforeach()
  run_or_stop(${work} ${quillon} --checksum --include-dir ${SOURCE_DIR}/examples
              ${SOURCE_DIR}/examples/selfcheck_cart.asm example.z64)
endfunction()

# Copies the profiles of the training tree's objects below OBJECTS to the
# same places in the main tree MAIN_DIR, in place of any earlier ones.
function(copy_profiles)
  remove_profiles(${MAIN_DIR}/${OBJECTS})
  file(GLOB_RECURSE profiles LIST_DIRECTORIES false RELATIVE ${TREE} ${TREE}/${OBJECTS}/*.gcda)
  if(NOT profiles)
    message(FATAL_ERROR "the training run of ${TREE}/quillon wrote no profile")
  endif()
  foreach(profile ${profiles})
    get_filename_component(dir ${MAIN_DIR}/${profile} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${TREE}/${profile} ${MAIN_DIR}/${profile})
  endforeach()
endfunction()

if(STEP STREQUAL "configure")
  configure_training_tree()
elseif(STEP STREQUAL "train")
  # The profiles go next to the instrumented objects, where the copy finds them.
  unset(ENV{GCOV_PREFIX})
  unset(ENV{GCOV_PREFIX_STRIP})
  set(work ${TREE}/training)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  remove_profiles(${TREE}/CMakeFiles)
  run_training_programs(${work})
  copy_profiles()
  file(REMOVE_RECURSE ${work})
  file(TOUCH ${STAMP})
else()
  message(FATAL_ERROR "profile_train.cmake: unknown STEP '${STEP}'")
endif()
