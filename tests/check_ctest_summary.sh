#!/bin/sh
# The Makefile's ctest line on two small suites of its own: one whose tests fail once in several
# ways (a failure, a crash, a timeout; one with blanks and dots in its name, one with the marks
# that XML escapes), beside one that always passes and one that always fails; and one where every
# test passes at once. The run must keep ctest's own summary lines (the whole suite's, then the
# rerun's), end with one line naming each test that passed only on its second try, and keep
# ctest's verdict.
# Arguments: the source tree (with the Makefile and scripts/ctest-summary), cmake.
set -eu
tree=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Not the jobs or flags of a make that may be running this test.
unset MAKEFLAGS MFLAGS MAKELEVEL

fail() {
	echo "FAIL: $*"
	echo "--- output of the run:"
	cat "$work/out"
	exit 1
}

# A test that fails the first time it runs in this build and passes the next time.
once() { # name, what it does the first time
	cat <<EOF
add_test(NAME "$1" COMMAND sh -c "if [ -e \"\${CMAKE_BINARY_DIR}/ran-$2\" ]; then exit 0; fi; touch \"\${CMAKE_BINARY_DIR}/ran-$2\"; $3")
EOF
}

suite() { # folder, test lines
	mkdir -p "$work/$1"
	{
		echo 'cmake_minimum_required(VERSION 3.22)'
		echo 'project(summary NONE)'
		echo 'enable_testing()'
		echo "$2"
	} >"$work/$1/CMakeLists.txt"
	"$cmake" -S "$work/$1" -B "$work/$1/build" >/dev/null
}

# Runs the Makefile's $(CTEST) in the suite's build folder; gives make's status.
run() {
	status=0
	printf 'include Makefile\nsummary-check:\n\tcd %s && $(CTEST)\n' "$work/$1/build" |
		make --no-print-directory -s -C "$tree" -f - summary-check >"$work/out" 2>&1 || status=$?
	echo "$status"
}

suite flaky "$(once 'fails once' failure 'exit 1')
$(once 'crashes once' crash 'kill -SEGV \$\$')
$(once 'times out once' timeout 'sleep 5')
set_tests_properties(\"times out once\" PROPERTIES TIMEOUT 1)
$(once 'name with blanks. and dots' dots 'exit 3')
$(once 'name <with> & marks' marks 'exit 4')
add_test(NAME steady COMMAND true)
add_test(NAME broken COMMAND false)"

[ "$(run flaky)" != 0 ] || fail "a test that failed twice did not fail the run"
grep -q '^14% tests passed, 6 tests failed out of 7$' "$work/out" || fail "ctest's summary of the whole suite is missing"
grep -q '^83% tests passed, 1 tests failed out of 6$' "$work/out" || fail "ctest's summary of the rerun is missing"
# After them only make's own word on the failed recipe.
grep -v '^make: \*\*\* ' "$work/out" | tail -n 5 | sort >"$work/last"
cat >"$work/expected" <<'EOF'
Passed only on the second try: crashes once
Passed only on the second try: fails once
Passed only on the second try: name <with> & marks
Passed only on the second try: name with blanks. and dots
Passed only on the second try: times out once
EOF
cmp -s "$work/last" "$work/expected" || fail "the last lines do not name the five tests that passed on their second try"
[ "$(grep -c 'second try' "$work/out")" = 5 ] || fail "another test is named as passed on its second try"

suite steady "add_test(NAME first COMMAND true)
add_test(NAME second COMMAND true)"
[ "$(run steady)" = 0 ] || fail "a passing suite failed the run"
grep -q '^100% tests passed, 0 tests failed out of 2$' "$work/out" || fail "ctest's own summary line is missing"
[ "$(tail -n 1 "$work/out")" = "No test needed a second try." ] || fail "a run without reruns does not say so at its end"
echo "ok"
