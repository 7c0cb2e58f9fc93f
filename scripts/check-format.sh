#!/usr/bin/env bash
# Keeps the C++ sources as .clang-format has them: lists every file that
# clang-format would change, with the first lines it would change, and fails.
# A table laid out by hand is marked "// clang-format off" ... "on".
set -u
cd "${1:-.}" || exit 2
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed"; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
fail=0
for f in "${files[@]}"; do
  changes=$(clang-format --style=file "$f" | diff "$f" - | head -8)
  if [ -n "$changes" ]; then
    echo "$f differs from .clang-format:"; echo "$changes"; fail=1
  fi
done
if [ $fail -eq 0 ]; then echo "${#files[@]} sources as .clang-format has them"; fi
exit $fail
