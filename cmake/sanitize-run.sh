#!/bin/sh
# Runs one test program of a sanitizer build (TARVEK_SANITIZE): ctest starts every test through
# this script.
# AddressSanitizer's frames are several times larger than plain ones: the deep-nesting tests
# need four times the usual 8 MiB of stack under it (threads take the same default).
ulimit -s 32768
# Known leaks that are not the test's (see the file), not listed on standard error (the adapter
# tests read it).
LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
exec "$@"
