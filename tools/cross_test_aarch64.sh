#!/usr/bin/env bash
# Builds Quornel for aarch64 Linux with Debian's cross compiler and runs the
# whole test suite under qemu-user, from a fresh Debian 12 (bookworm) amd64
# machine:
#   tools/cross_test_aarch64.sh            install what is missing, configure, build, test
#   tools/cross_test_aarch64.sh --no-install   the same on a machine already set up
# Not part of CI. The build goes to build/aarch64 (preset aarch64, toolchain
# cmake/toolchains/aarch64-linux-gnu.cmake).
#
# The arm64 libraries come from Debian's multiarch packages (libicu-dev:arm64
# and so on). Those pull in libc6:arm64, which must be the same version as the
# machine's own libc6, so apt may upgrade the amd64 C library to match; the
# script refuses to go on if apt would remove any package.
#
# CMake runs the test programs (and the test discovery at build time) under
# qemu-aarch64 itself, but some tests start built programs of their own: the
# command-line suites start quornel, outside_program links and runs a program
# of its own, dialog_e2e runs quornel in tmux. Those need the kernel to hand
# arm64 programs to qemu: the binfmt handler of qemu-user-binfmt, which this
# script enables (root, and a binfmt_misc the machine may mount).
set -euo pipefail
cd "$(dirname "$0")/.."

install=1
[ "${1:-}" = --no-install ] && install=0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(cmake ninja-build pkg-config python3 tmux file
          g++-aarch64-linux-gnu qemu-user qemu-user-binfmt binfmt-support
          libicu-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libncurses-dev:arm64)

step_started=$SECONDS
step() {
  echo "== $* (after $((SECONDS - step_started)) s)"
}

if [ $install -eq 1 ]; then
  step "packages"
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  $sudo apt-get update -qq
  # A dry run first: nothing of the machine's own toolchain may go.
  plan=$($sudo apt-get install -s --no-install-recommends "${packages[@]}")
  if grep -q '^Remv ' <<<"$plan"; then
    echo "apt would remove packages to install the arm64 libraries; stopping:" >&2
    grep '^Remv ' <<<"$plan" >&2
    exit 1
  fi
  $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
fi

step "binfmt handler for aarch64"
handler=/proc/sys/fs/binfmt_misc/qemu-aarch64
if ! grep -qx enabled "$handler" 2>/dev/null; then
  # update-binfmts mounts binfmt_misc when it is not mounted yet.
  $sudo update-binfmts --enable qemu-aarch64 || true
fi
if ! grep -qx enabled "$handler" 2>/dev/null; then
  echo "the kernel does not run aarch64 programs through qemu ($handler is not enabled);" >&2
  echo "the tests that start quornel or a program of their own would fail. On a container," >&2
  echo "enable the qemu-aarch64 binfmt handler on its host." >&2
  exit 1
fi

# The machine's shared build lock, where there is one to share.
locked=()
command -v flock >/dev/null && locked=(flock /tmp/quornel-build.lock nice -n 10)

step "configure"
cmake --preset aarch64
step "build"
"${locked[@]}" cmake --build --preset aarch64
file build/aarch64/host/quornel 2>/dev/null | grep -q 'ARM aarch64' || {
  echo "build/aarch64/host/quornel is not an aarch64 program" >&2
  exit 1
}
step "tests under qemu-aarch64"
tests_started=$SECONDS
status=0
"${locked[@]}" ctest --preset aarch64 || status=$?
echo "== tests took $((SECONDS - tests_started)) s; all steps $((SECONDS - step_started)) s"
exit $status
