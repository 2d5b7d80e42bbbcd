#!/bin/sh
# scripts/screens over stand-ins for the window tests: one that fails while
# drawing is named with its output and ends the run non-zero; when all pass
# the pictures are there and the run ends zero.
set -u
screens="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ui="$work/build/tests/ui"
mkdir -p "$ui"

stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$ui/$1"
  chmod +x "$ui/$1"
}
fail() {
  echo "screens_test: $*" >&2
  cat "$work/err" >&2
  exit 1
}

stand_in a_test 'mkdir -p "$NORVA_SCREENS_DIR" && : >"$NORVA_SCREENS_DIR/a.png"'
stand_in b_test 'echo "FAIL!  : BTest::dibujo() the window did not show"; exit 1'
stand_in norva_screens 'exit 0'
if "$screens" "$work/build" "$work/screens" >/dev/null 2>"$work/err"; then
  fail "a failing window test ended the run zero"
fi
grep -q "^test: $ui/b_test failed while drawing" "$work/err" || fail "the failing test is not named"
grep -qF "FAIL!  : BTest::dibujo() the window did not show" "$work/err" || fail "its output is not shown"

stand_in b_test 'exit 0'
"$screens" "$work/build" "$work/screens" >/dev/null 2>"$work/err" || fail "a run where all pass ended non-zero"
[ -f "$work/screens/a.png" ] || fail "the pictures are not there"
exit 0
