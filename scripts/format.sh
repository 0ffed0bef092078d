#!/usr/bin/env bash
# Formats C++ sources with clang-format and the root's .clang-format: the files named, or every C++
# source and header git tracks. Only C++ files reach clang-format, which takes any other file
# (Markdown, CMake, a script, JSON) for C++ and rewrites it; those named are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

is_cpp() {
    case "$1" in
        *.cpp | *.h | *.hpp | *.cc | *.cxx | *.mm) return 0 ;;
        *) return 1 ;;
    esac
}

if [ "$#" -gt 0 ]; then
    named=("$@")
else
    mapfile -t named < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.cxx' '*.mm')
fi

files=()
for file in "${named[@]}"; do
    if is_cpp "$file"; then
        files+=("$file")
    else
        echo "format.sh: $file is not C++; left as it is" >&2
    fi
done

if [ "${#files[@]}" -gt 0 ]; then
    clang-format -i --style=file -- "${files[@]}"
fi
