#!/bin/sh
# Passes only when ldd ran on the program and listed its libraries, none of
# them libcurl: a missing file or one ldd cannot read fails.
set -u
libraries=$(ldd "$1") || { echo "ldd could not list the libraries of $1" >&2; exit 1; }
case "$libraries" in
  *libc.so*) ;;
  *) echo "ldd listed no C library for $1" >&2; exit 1 ;;
esac
if printf '%s\n' "$libraries" | grep -q libcurl; then
  echo "$1 links libcurl" >&2
  exit 1
fi
exit 0
