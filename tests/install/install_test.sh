#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what arrives there:
# exactly the binary and the manual page; the installed binary shows its
# version and assembles a two-line source; the page renders without a
# warning and names every option and directive.
# Usage: install_test.sh CMAKE BUILD_DIR. Exits 77 (skipped) without man.
set -euo pipefail
cmake=$1
build=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0

# Prints a failure and counts it.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Checks that the prefix holds exactly the binary and the manual page.
check_installed_files() {
  local files
  if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
  fi
  files=$(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
  [ "$files" = "./bin/quillon ./share/man/man1/quillon.1 " ] ||
    fail "installed files are >$files<"
  [ -x "$prefix/bin/quillon" ] || fail "bin/quillon is not executable"
}

# Runs the installed binary: --version, then a small source in an empty
# directory, which must give the two instruction words and leave no
# temporary file.
check_binary_runs() {
  local quillon=$prefix/bin/quillon out
  out=$("$quillon" --version) || fail "--version exited $?"
  [[ $out == *"quillon v."* ]] || fail "--version printed >$out<"

  mkdir "$tmp/work"
  printf 'start:  addiu r8, r0, 3\n        j start\n' >"$tmp/work/two.asm"
  (cd "$tmp/work" && "$quillon" two.asm two.v64 >run.log) || fail "assembling exited $?"
  out=$(od -An -tx1 "$tmp/work/two.v64" | tr -d ' \n')
  [ "$out" = "2408000308000000" ] || fail "image bytes are >$out<"
  if [ -e "$tmp/work/~0.tmp" ] || [ -e "$tmp/work/~1.tmp" ]; then
    fail "temporary files left"
  fi
}

# Renders the installed page: no warning from man or groff, a NAME line the
# manual's index can read, a paragraph for each option, a heading for every
# section, and every directive and file in the text.
check_manual_page() {
  local page=$prefix/share/man/man1/quillon.1 warnings rendered text word
  warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l -P cat "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns: $warnings"
  rendered=$(LC_ALL=C MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null)
  for word in --checksum "--symbols file" "--listing file" "--depfile file" \
      "--include-dir dir" --extended "--syntax name" "--origin address" \
      "--define name=value" --help --version; do
    grep -Eq -- "^ {7}$word( |\$)" <<<"$rendered" || fail "no paragraph for option >$word<"
  done
  for word in NAME SYNOPSIS DESCRIPTION OPTIONS "SOURCE LANGUAGE" "EXTENDED LANGUAGE" \
      "GNU SYNTAX" "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    grep -Eq -- "^$word\$" <<<"$rendered" || fail "the rendered page has no section >$word<"
  done
  text=$(tr -s ' \n' '  ' <<<"$rendered")
  for word in .org .align2 .align4 .align8 .block .wantsize .byte .hword .word .file \
      .include .changebytes .nochangebytes .v64header .romname .romid \
      .manufacturer .romcountry equ rom.v64 '~0.tmp' '~1.tmp' '~lock.tmp' \
      'is also an input of this run!'; do
    [[ $text == *"$word"* ]] || fail "the rendered page lacks >$word<"
  done
  if command -v lexgrog >/dev/null; then
    lexgrog "$page" >"$tmp/lexgrog.log" || fail "the NAME section does not parse: $(cat "$tmp/lexgrog.log")"
  fi
}

check_installed_files
check_binary_runs
if ! command -v man >/dev/null; then
  echo "man is not installed (Debian package man-db): the manual page was not rendered"
  [ "$failures" -eq 0 ] && exit 77
  exit 1
fi
check_manual_page
[ "$failures" -eq 0 ] || exit 1
echo "installed tree, binary and manual page are as expected"
