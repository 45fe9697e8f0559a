#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted with the repository's .clang-format
# (clang-format 14, Debian's). Prints each file that is not and fails; `clang-format -i FILE`
# formats it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mapfile -t files < <(git ls-files '*.cpp' '*.h')

if clang-format --dry-run -Werror "${files[@]}"; then
    echo "format: ${#files[@]} files as .clang-format wants them"
else
    echo "format: the files above differ from .clang-format; run clang-format -i on them" >&2
    exit 1
fi
