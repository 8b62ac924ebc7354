#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the release
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
jobs="$(nproc)"
"$root/tools/install-deps.sh" --test

"$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON -DQUORVEL_TESTS=ON
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

"$root/tools/build.sh" "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_WERROR=ON \
  -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_TESTS=ON
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"
