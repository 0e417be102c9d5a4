#!/usr/bin/env bash
# Installs what the tests need (tests/install-deps.sh), then builds quillon
# and runs every test: the normal (plain Release) build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the end-to-end tests
# against the profile-guided build, a short run of every fuzz target, and a
# quick run of the benchmark (whose body comparison against GNU as must
# hold).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUILLON_JOBS:-$(nproc)}

bash tests/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
# The default build is the plain one: no training tree.
if [ -e build/profile ]; then
  echo "the default Release build made a training tree (build/profile)" >&2
  exit 1
fi

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The profile-guided build in a tree of its own: quillon trained, built with
# its profile, and the end-to-end tests run against it (the unit tests link
# the same plain core library as in build/).
cmake -S . -B build-profile -DCMAKE_BUILD_TYPE=Release -DQUILLON_PROFILE_GUIDED=ON
cmake --build build-profile --target quillon_e2e_tests -j"$jobs"
ctest --test-dir build-profile -L e2e --output-on-failure -j"$jobs"

if command -v clang++ >/dev/null; then
  QUILLON_FUZZ_SECONDS=${QUILLON_FUZZ_SECONDS:-15} bash fuzz/smoke.sh
else
  echo "clang++ not found: fuzz targets not run"
fi

# The benchmark's own programs link the core too: they must keep building.
cmake -S bench -B build-bench -DCMAKE_BUILD_TYPE=Release
cmake --build build-bench -j"$jobs"

QUILLON=build/quillon bash bench/run.sh --quick
