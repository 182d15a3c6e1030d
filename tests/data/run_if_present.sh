#!/usr/bin/env bash
# Runs a validator; exit 77 tells CTest to skip when the tool is not installed.
set -u
if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 is not installed; skipping"
    exit 77
fi
exec "$@"
