#!/usr/bin/env bash
# Installs the Debian packages that are missing, only those.
#   setup.sh          what building, running and testing need
#   setup.sh fuzz     the fuzzing tools (clang and its libFuzzer)
#   setup.sh package       what building the Debian packages needs
#   setup.sh package-test  what checking them needs
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

case "${1:-}" in
  "")
    packages=(
      make cmake ninja-build g++ pkg-config clang-format
      libglib2.0-dev shared-mime-info
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev qt6-wayland libxcb1-dev
      fontconfig fonts-ipafont-gothic xdg-utils qt6-translations-l10n
      appstream desktop-file-utils
      python3 python3-distributed python3-dask python3-pip python3-setuptools mypy
      xvfb openbox xdotool wmctrl x11-utils
      dbus-daemon at-spi2-core python3-pyatspi
      mandoc bash-completion
    )
    ;;
  fuzz) packages=(clang libclang-rt-14-dev) ;;
  package)
    # debian/control's Build-Depends (dpkg-checkbuilddeps holds the build to them).
    packages=(
      dpkg-dev debhelper dh-python pybuild-plugin-pyproject python3-all python3-setuptools
      cmake ninja-build pkgconf qt6-base-dev libglib2.0-dev
    )
    ;;
  package-test) packages=(lintian autopkgtest mmdebstrap desktop-file-utils appstream file) ;;
  *)
    echo "setup.sh: unknown group: $1" >&2
    exit 2
    ;;
esac

# One query for all of them: this runs before every build.
installed=$(dpkg-query -W -f='${Status} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "install" && $2 == "ok" && $3 == "installed" { print $4 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
