#!/usr/bin/env bash
# check-executables.sh judges the two builds by the description that `file` gives of them, and
# versions of `file` word it differently. Here a stand-in for `file` gives the descriptions of several
# versions and of wrong builds: the check must pass the right programs in every wording and fail every
# wrong one.
#
#   check-executables-test.sh X64.exe X86.exe
set -u
readonly check="$(cd "$(dirname "$0")" && pwd)/check-executables.sh"
readonly x64="$1" x86="$2"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT

# `file -b PATH` answers with $FAKE_X64 or $FAKE_X86 for the two programs.
cat >"$fake/file" <<'FAKE'
#!/bin/sh
[ "$1" = -b ] || exec /usr/bin/file "$@"
case "$2" in
    "$X64_PATH") echo "$FAKE_X64" ;;
    "$X86_PATH") echo "$FAKE_X86" ;;
    *) exec /usr/bin/file "$@" ;;
esac
FAKE
chmod +x "$fake/file"

readonly gui64_old="PE32+ executable (GUI) x86-64 (stripped to external PDB), for MS Windows, 11 sections"
readonly gui32_old="PE32 executable (GUI) Intel 80386 (stripped to external PDB), for MS Windows, 10 sections"
readonly gui64_new="PE32+ executable for MS Windows 6.00 (GUI), x86-64 (stripped to external PDB), 11 sections"
readonly gui32_new="PE32 executable for MS Windows 4.00 (GUI), Intel i386 (stripped to external PDB), 10 sections"

failures=0
# expect PASS|FAIL, a name, the description of the 64-bit build, that of the 32-bit build.
expect() {
    local expected="$1" name="$2" output status actual
    output="$(PATH="$fake:$PATH" X64_PATH="$x64" X86_PATH="$x86" FAKE_X64="$3" FAKE_X86="$4" \
        "$check" "$x64" "$x86" 2>&1)"
    status=$?
    actual=PASS
    [[ $status -eq 0 ]] || actual=FAIL
    if [[ "$actual" == "$expected" ]]; then
        echo "ok: $name ($actual)"
    else
        echo "WRONG: $name: the check said $actual, expected $expected"
        echo "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}

expect PASS "file 5.44 wording" "$gui64_old" "$gui32_old"
expect PASS "file 5.45 wording" "$gui64_new" "$gui32_new"
expect FAIL "64-bit console program, old wording" "PE32+ executable (console) x86-64, for MS Windows" "$gui32_old"
expect FAIL "32-bit console program, new wording" "$gui64_new" "PE32 executable for MS Windows 4.00 (console), Intel i386"
expect FAIL "32-bit build in the 64-bit place" "$gui32_new" "$gui32_new"
expect FAIL "64-bit build in the 32-bit place" "$gui64_old" "$gui64_old"
expect FAIL "a DLL" "PE32+ executable (DLL) (GUI) x86-64, for MS Windows" "$gui32_old"
expect FAIL "not a PE file" "$gui64_old" "ELF 32-bit LSB executable, Intel 80386"
[[ $failures -eq 0 ]]
