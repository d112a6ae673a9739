#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (headless; the tests that
# open real windows get a virtual X display of their own whenever xvfb-run is there, also on a
# desktop, so that no window opens on the user's screen). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
BUILD_DIR=$(cat .last-build-dir)
# As many tests at once as there are processors, unless CTEST_PARALLEL_LEVEL says, or else
# CMAKE_BUILD_PARALLEL_LEVEL (a machine shared with others is shared by the tests too).
jobs=${CTEST_PARALLEL_LEVEL:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
if command -v xvfb-run >/dev/null; then
  exec env -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" "$@"
fi
exec ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" "$@"
