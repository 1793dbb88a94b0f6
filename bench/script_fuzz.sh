#!/bin/sh
# Fuzzes the script engine for a while in the sanitizer build (not part of the tests):
#   bench/script_fuzz.sh [seconds] [seed] [build folder]
# Random scripts and mutations of the example macro files run through the engine; the program
# reports every run that ends in anything but a value or a script error, or takes too long.
set -e
seconds=${1:-300}
seed=${2:-1}
build=${3:-build/sanitize}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DNIMBRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
fi
ninja -C "$build" -j2 script_fuzz
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$build/bench/script_fuzz" "$seconds" "$seed" "$root"/tests/data/macros/*.vbs
