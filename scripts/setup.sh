#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that are missing.
# Works as root and, for a normal user, through sudo.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libtinyxml2-dev libcgal-dev libgtest-dev libgmock-dev libbenchmark-dev python3 python3-setuptools python3-matplotlib python3-numpy python3-scipy python3-vtk9 parallel chromium chromium-driver python3-selenium time clang libclang-rt-dev libxml2-utils python3-ezdxf python3-shapely poppler-utils)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
else
    echo "ERROR: packages missing (${missing[*]}) and neither root nor sudo available" >&2
    exit 1
fi
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
