#!/bin/bash
# One clock: engine code and platform stand-ins read time only through the OS
# stand-in's console clock. Only its real-time back end (platform/os/os.cpp)
# may read the host's clocks. Lists every other read and fails when there is one.
#
# usage: ClockReads.sh ROOT          check ROOT/src and ROOT/platform
#        ClockReads.sh --self-test   the check must catch each kind of read
set -u

PATTERN='std::chrono::(system_clock|steady_clock|high_resolution_clock)|(^|[^[:alnum:]_])(clock_gettime|gettimeofday)[[:space:]]*\(|(^|[^[:alnum:]_.>])time\('
BACK_END=platform/os/os.cpp

check() {
  local root=$1 hits
  hits=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.inl' "$PATTERN" src platform 2> /dev/null |
    grep -v "^$BACK_END:" | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*)')
  if [ -n "$hits" ]; then
    echo "Host clock read outside the console clock's real-time back end ($BACK_END):"
    echo "$hits"
    return 1
  fi
  return 0
}

if [ "${1:-}" = "--self-test" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/src/a" "$tmp/platform/os"
  echo 'auto t = std::chrono::steady_clock::now();' > "$tmp/$BACK_END"
  printf 'int sample() { return item.time(); }\n// a comment: std::time(nullptr)\nTick getTime();\n' > "$tmp/src/a/clean.cpp"
  check "$tmp" > /dev/null || { echo "FAIL: clean tree refused"; exit 1; }
  for read in 'std::chrono::system_clock::now()' 'std::chrono::steady_clock::now()' \
              'std::chrono::high_resolution_clock::now()' 'clock_gettime(CLOCK_MONOTONIC, &ts)' \
              'gettimeofday(&tv, nullptr)' 'std::time(nullptr)' 'time(nullptr)' '::time(0)'; do
    echo "  auto x = $read;" > "$tmp/src/a/bad.cpp"
    if check "$tmp" > /dev/null; then
      echo "FAIL: not caught: $read"
      exit 1
    fi
  done
  echo "ok: every kind of host clock read is caught"
  exit 0
fi

check "${1:-.}" && echo "ok: no host clock read outside $BACK_END"
