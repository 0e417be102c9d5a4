#!/usr/bin/env bash
# Fuzzes every target for a short while (QUILLON_FUZZ_SECONDS, 20 s by
# default) and fails when any of them finds a fault.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seconds=${QUILLON_FUZZ_SECONDS:-20}
failed=0
for target in assemble assemble_gnu expression operand scanner symbols gnu_lexer gnu_expression gnu_macros; do
  "$here/run.sh" "$target" "$seconds" || failed=1
done
exit "$failed"
