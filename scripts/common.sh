# Shared by the two entry points: install what is needed, then configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUEMBRA_BUILD_DIR:-$ROOT/build}"
SANITIZED_BUILD="${QUEMBRA_SANITIZED_BUILD_DIR:-$ROOT/build-asan}"

install_packages() {
  local wanted missing=()
  wanted=$(grep -v '^#' "$ROOT/scripts/packages.txt" | grep -v '^$')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
  fi
}

# ccache, where installed, keeps the objects of earlier builds for the next one.
# Asked when configuring, after install_packages may have installed it.
launcher() {
  if command -v ccache >/dev/null; then echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
}

# lld, where installed, links in a fraction of the time of GNU ld: the sanitized
# test programs are some hundreds of megabytes each.
linker() {
  if command -v ld.lld >/dev/null; then echo "-fuse-ld=lld"; fi
}

# Every entry point configures with the same flags (warnings as errors
# included), so scripts/run-example, scripts/gallery and scripts/test-all
# share one build tree's objects instead of compiling orvant once each.
configure() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUEMBRA_WERROR=ON $(launcher) \
    -DCMAKE_EXE_LINKER_FLAGS="$(linker)" "$@"
}

build() {
  configure "$@"
  cmake --build "$BUILD" --parallel "$(nproc)"
}

# The tests and the programs they run, under AddressSanitizer and
# UndefinedBehaviorSanitizer and with the standard library's bounds checks; any
# finding ends the program that made it, so its test fails. A sanitized program
# is slow to start: linked as a position-independent executable it has two
# million relocations to apply first (the sanitizers' records of every global and
# every check), so its programs are linked at fixed addresses, and each test
# program's cases run in eight processes rather than one a case. Under the sanitizers
# GCC 12 warns of maybe-uninitialized members inside std::regex's own states (its
# bug 105562): that warning stays a warning here, and an error in Release.
build_sanitized() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
  flags+=" -Wno-error=maybe-uninitialized"
  # At -O1 the sanitized build compiles in about half the time of -O2, and the
  # tests' own sources at -O0 in half the time of -O1. Line tables (-g1) are all
  # a sanitizer's stack trace reads, at a fraction of full debug information's
  # compile time.
  cmake -S "$ROOT" -B "$SANITIZED_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUEMBRA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DQUEMBRA_TEST_OPTIMIZATION=-O0 \
    -DQUEMBRA_TEST_SHARDS=8 -DCMAKE_EXE_LINKER_FLAGS="$(linker) -no-pie" $(launcher) "$@"
  cmake --build "$SANITIZED_BUILD" --parallel "$(nproc)" --target test_programs
}
