#!/usr/bin/env bash
# Installs what the tests need (tests/install-deps.sh), then builds quillon
# and runs every test: the normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every
# fuzz target, and a quick run of the benchmark (whose body comparison
# against GNU as must hold).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QUILLON_JOBS:-$(nproc)}

bash tests/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

if command -v clang++ >/dev/null; then
  QUILLON_FUZZ_SECONDS=${QUILLON_FUZZ_SECONDS:-15} bash fuzz/smoke.sh
else
  echo "clang++ not found: fuzz targets not run"
fi

QUILLON=build/quillon bash bench/run.sh --quick
