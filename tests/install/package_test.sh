#!/usr/bin/env bash
# Makes the Debian package of a build with `cpack -G DEB` in a temporary
# directory and checks it: it holds exactly the binary and the manual page
# under /usr, its control fields name the package, and the binary it
# carries runs and shows the package's version.
# Usage: package_test.sh CPACK BUILD_DIR. Exits 77 (skipped) without dpkg-deb.
set -euo pipefail
cpack=$1
build=$2

if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is not installed (Debian package dpkg): the package was not checked"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# Prints a failure and counts it.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack -G DEB failed"
  exit 1
fi
debs=("$tmp"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made >${debs[*]}<"
  exit 1
fi
deb=${debs[0]}

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/quillon ./usr/share/man/man1/quillon.1 " ] ||
  fail "the package holds >$files<"

info=$(dpkg-deb -I "$deb")
for field in "Package: quillon" "Section: devel" "Maintainer: .+" "Depends: .*libc6" "Description: .+"; do
  grep -Eq "^ *$field" <<<"$info" || fail "the control fields lack >$field<: $info"
done

# The package's version 0.N is the version v.N the binary shows.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -x "$deb" "$tmp/root"
out=$("$tmp/root/usr/bin/quillon" --version) || fail "the packaged binary exited $?"
[[ $out == *"quillon v.${version#0.}"* ]] ||
  fail "the packaged binary printed >$out< for the package version $version"

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") is as expected"
