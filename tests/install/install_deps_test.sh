#!/usr/bin/env bash
# Runs the package installer of the test command over a small table of
# its own, with apt-get and id replaced by stubs that record their calls:
# it installs exactly the missing packages, after `apt-get update`, only
# when one is missing, and only as root. Then checks that every row of the
# real table uses a known check.
# Usage: install_deps_test.sh INSTALL_DEPS_SCRIPT
set -uo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
touch "$tmp/present.file"
failures=0

# Prints a failure and counts it.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs install_missing in a subshell as user UID over TABLE (rows joined
# by ';'), with or without apt-get; prints its output, then the apt-get
# calls after a line "--".
# The stubs and the table are read by the sourced procedures, and an empty
# PATH is the point of the case without apt-get.
# shellcheck disable=SC2034,SC2317,SC2123
run_case() {
  local uid=$1 apt=$2 table=$3
  (
    # shellcheck source=/dev/null
    source "$script"
    IFS=';' read -r -a PACKAGES <<<"$table"
    id() { echo "$uid"; }
    if [ "$apt" = with-apt ]; then
      apt-get() { echo "apt-get $*" >>"$tmp/apt.log"; }
    else
      PATH=/nonexistent
    fi
    : >"$tmp/apt.log"
    install_missing
    echo "status $?"
    echo "--"
    printf '%s' "$(<"$tmp/apt.log")"
  )
}

present="sh-pkg command sh;present-pkg file $tmp/present.*"
missing="absent-cmd-pkg command no-such-command-for-this-test;absent-file-pkg file $tmp/absent/*.a"
installing="Installing the Debian packages the tests need: absent-cmd-pkg absent-file-pkg"
naming="Missing Debian packages (install them as root to run every test): absent-cmd-pkg absent-file-pkg"
# uid | apt-get | table | expected output and calls, \n between lines
cases=(
  "0|with-apt|$present|status 0\n--"
  "0|with-apt|$present;$missing|$installing\nstatus 0\n--\napt-get update -qq\napt-get install -y -qq absent-cmd-pkg absent-file-pkg"
  "1000|with-apt|$missing;$present|$naming\nstatus 0\n--"
  "0|without-apt|$missing|$naming\nstatus 0\n--"
)
nl=$'\n'
for row in "${cases[@]}"; do
  IFS='|' read -r uid apt table expected <<<"$row"
  expected=$(printf '%b' "$expected")
  got=$(run_case "$uid" "$apt" "$table" 2>&1)
  [ "$got" = "$expected" ] || fail "uid $uid, $apt, table >$table<:$nl$got${nl}expected:$nl$expected"
done

# Every row of the real table: a package, a known check and its argument.
# shellcheck source=/dev/null
errors=$( (source "$script"; missing_packages) 2>&1 >/dev/null)
[ -z "$errors" ] || fail "the package table has bad rows: $errors"

[ "$failures" -eq 0 ] || exit 1
echo "the installer installs exactly what is missing"
