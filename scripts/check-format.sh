#!/bin/sh
# Lists the C++ files that differ from the repository's clang-format style and fails when there
# are any. `clang-format -i FILE` formats one.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find src tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
# One clang-format per batch of files, four at a time; each difference is reported as FILE:LINE:...
bad=$(printf '%s\n' $files | xargs -P4 -n40 clang-format --dry-run 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "check-format: these files differ from .clang-format (clang-format -i FILE):"
    echo "$bad" | sed 's/^/  /'
    exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files formatted"
