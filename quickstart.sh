#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and then either starts the program in a working
# directory holding the shipped animal and help files ("run"), runs every test ("test"),
# makes a quick Debian package in the build folder ("package"; the package to hand on is built
# from debian/ with dpkg-buildpackage, see the README), or builds the web edition
# ("web-build") and serves it on http://127.0.0.1:8000/ ("web").
#   ./quickstart.sh run     ./quickstart.sh test     ./quickstart.sh package     ./quickstart.sh web
# BUILD_DIR and CMAKE_ARGS choose another build folder and configuration; WEB_BUILD_DIR the
# web edition's folder (its site is WEB_BUILD_DIR/site), WEB_PORT the port it is served on.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-run}
case "$mode" in
  run | test | package | web | web-build) ;;
  *)
    echo "usage: $0 run|test|package|web|web-build" >&2
    exit 2
    ;;
esac

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev
          nlohmann-json3-dev libcli11-dev libeigen3-dev libnlopt-cxx-dev libgtest-dev libgmock-dev
          libbenchmark-dev libsndfile1-dev console-setup-linux hershey-fonts-data help2man libcairo2-dev
          fonts-dejavu-core pybind11-dev python3-dev python3-numpy python3-pytest
          python3-matplotlib python3-pil)
case "$mode" in
  # The tests set ACLs (acl), run the binary as another user (util-linux's setpriv), and
  # rasterise the SVG and PDF figures and read their text back (librsvg2-bin, poppler-utils).
  test) packages+=(acl util-linux librsvg2-bin poppler-utils) ;;
  # The package's run-time dependencies are computed by dpkg-shlibdeps, which needs file.
  package) packages+=(dpkg-dev file) ;;
  web | web-build) packages+=(emscripten node-acorn python3) ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${BUILD_DIR:-build}
web=${WEB_BUILD_DIR:-build-web}
# The package installs into /usr, and its manual page and --version name the real folders.
prefix=()
[ "$mode" = package ] && prefix=(-DCMAKE_INSTALL_PREFIX=/usr)
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCHORVOX_WEB_SITE="$PWD/$web/site" \
  "${prefix[@]}" ${CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"

build_web() {
  # The fonts and data files come from the native build just made.
  emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release \
    -DCHORVOX_NATIVE_BUILD="$(cd "$build" && pwd)"
  cmake --build "$web" -j"$(nproc)"
}

case "$mode" in
  run)
    cd "$build/run"
    exec ../chorvox
    ;;
  test)
    # The browser tests' driver, when there is a web edition and a chromium to drive.
    browser_tests=tests/frontends/web/browser
    if [ -f "$web/site/chorvox.wasm" ] && command -v chromium >/dev/null &&
       [ ! -d "$browser_tests/node_modules/puppeteer-core" ]; then
      (cd "$browser_tests" && npm ci --no-audit --no-fund)
    fi
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900
    ;;
  package)
    (cd "$build" && cpack -G DEB)
    ;;
  web-build)
    build_web
    ;;
  web)
    build_web
    port=${WEB_PORT:-8000}
    echo "CHORVOX in the browser: http://127.0.0.1:$port/ (the site is $web/site; Ctrl+C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web/site"
    ;;
esac
