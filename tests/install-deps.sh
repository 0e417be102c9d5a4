#!/usr/bin/env bash
# Installs the Debian packages the tests need, those that are missing and
# only when one is. Without root it names what is missing and goes on, so
# the tests that need nothing more still run.

# One row per package: the package, then what shows that it is present
# ("command NAME", or "file PATTERN" for a path that may hold wildcards).
PACKAGES=(
  "cmake                    command cmake"
  "g++                      command g++"
  "make                     command make"
  "python3                  command python3"
  "clang                    command clang++"
  "libgtest-dev             file /usr/include/gtest/gtest.h"
  "libclang-rt-dev          file /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
  "binutils-mips-linux-gnu  command mips-linux-gnu-as"
  "hyperfine                command hyperfine"
  "time                     file /usr/bin/time"
  "man-db                   command man"
  "dpkg-dev                 command dpkg-shlibdeps"
  "file                     command file"
  "mupen64plus-ui-console   file /usr/games/mupen64plus"
  "libmupen64plus2          file /usr/lib/*/libmupen64plus.so.2*"
)

# True when what the row names is present.
is_present() {
  local how=$1 what=$2
  case "$how" in
    command) command -v "$what" >/dev/null ;;
    file) compgen -G "$what" >/dev/null ;;
    *) echo "install-deps: unknown check >$how<" >&2; return 1 ;;
  esac
}

# Prints the packages whose check fails, one a line.
missing_packages() {
  local row package how what
  for row in "${PACKAGES[@]}"; do
    read -r package how what <<<"$row"
    is_present "$how" "$what" || echo "$package"
  done
}

# Installs the missing packages with apt-get, or names them without root.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages)
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "Missing Debian packages (install them as root to run every test): ${missing[*]}"
    return 0
  fi
  echo "Installing the Debian packages the tests need: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
}

# Sourced (by its test), the script only defines the table and procedures.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  install_missing
fi
