#!/bin/sh
# Installs the Debian packages the build and the tests need, only those missing.
# Safe to run any number of times.
set -eu

PACKAGES="cmake g++ make clang clang-format libclang-rt-14-dev python3 pkg-config \
libgtest-dev libgmock-dev libbenchmark-dev \
libsdl2-dev libsdl2-image-dev libimgui-dev libepoxy-dev libgtk-3-dev \
nlohmann-json3-dev libstb-dev libpng-dev libjpeg-dev libzip-dev libpugixml-dev \
gettext fonts-mplus xvfb xauth xdotool libgl1-mesa-dri libegl-mesa0 libgles2 \
librsvg2-bin assimp-utils desktop-file-utils appstream libxml2-utils man-db shared-mime-info dpkg-dev fakeroot file ninja-build"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "install-deps: installing$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
