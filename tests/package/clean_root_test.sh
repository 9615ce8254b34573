#!/usr/bin/env bash
# Runs inside a throwaway Debian root (package_test.sh makes it with mmdebstrap), beside the
# packages in /tmp/qorvinta: the command line alone pulls no Qt, also with what it
# recommends, and guesses from the shared MIME database with them and without; the Python
# module alone imports; everything installs over the previous build (previous/); a user's
# settings outlive the purge, and the purge leaves the root as it was.
set -euo pipefail
cd /tmp/qorvinta
export DEBIAN_FRONTEND=noninteractive
packages=(qorvinta qorvinta-identify libqorvinta1 libqorvinta-dev python3-qorvinta)
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
install() { apt-get install -y -qq --no-install-recommends "$@" >/dev/null; }
purge_all() {
  local present=()
  mapfile -t present < <(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' "${packages[@]}" \
    2>/dev/null | awk '$1 == "ii" || $1 == "rc" { print $2 }')
  [[ ${#present[@]} -eq 0 ]] || apt-get purge -y -qq "${present[@]}" >/dev/null
  apt-get autoremove --purge -y -qq >/dev/null
}
# Every file of the root but the package manager's own records, caches and logs.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) \
    -prune -o -print | sort
}
same_as_before() {  # what was just done
  snapshot >/tmp/after
  if ! diff -u /tmp/before /tmp/after; then
    fail "$1 leaves the root changed"
  fi
}

# A user's settings, which no package may touch.
mkdir -p /root/.config/qorvinta
printf '[Version]\nver=2.13\n' >/root/.config/qorvinta/QORVINTA.INI
snapshot >/tmp/before
printf 'plain text\n' >/tmp/memo.txt
printf '\032\001terminfo' >/tmp/terminal
installed() { dpkg-query -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^ii'; }
no_qt() {  # what was just installed
  local qt
  qt=$(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' |
    grep -E '^(libqt6|qt6-|fonts-)' || true)
  [[ -z $qt ]] || fail "$1 pulls in $(echo $qt)"
}
guess_of_terminal() { qorvinta-identify --guess --mime-type /tmp/terminal; }

# As a user installs it (apt install ./qorvinta-identify_*.deb): with what it recommends,
# which apt installs by default (mmdebstrap's root turns that off). Its MIME package reaches
# the database through shared-mime-info's trigger.
apt-get install -y -qq --install-recommends ./qorvinta-identify_*.deb >/dev/null
no_qt "qorvinta-identify with its recommendations"
[[ $(guess_of_terminal) == "/tmp/terminal: application/x-terminfo" ]] ||
  fail "qorvinta-identify --guess does not know the types of its MIME package: $(guess_of_terminal)"
purge_all
same_as_before "installing and purging the command line with its recommendations"

install ./qorvinta-identify_*.deb
no_qt "qorvinta-identify alone"
[[ $(qorvinta-identify --label /tmp/memo.txt) == "/tmp/memo.txt: text" ]] ||
  fail "qorvinta-identify in the clean root"
if installed libglib2.0-0; then
  echo "GLib is installed: the guess without it is not checked"
else
  [[ $(guess_of_terminal) == "/tmp/terminal: application/octet-stream" ]] ||
    fail "qorvinta-identify --guess without GLib"
fi

install ./libqorvinta1_*.deb ./python3-qorvinta_*.deb
/usr/bin/python3 -c 'import qorvinta; assert qorvinta.identify("/tmp/memo.txt").label == "text"' ||
  fail "import qorvinta with only python3-qorvinta installed"
purge_all
same_as_before "installing and purging the command line and the Python module"

if compgen -G "previous/*.deb" >/dev/null; then
  install ./previous/*.deb
  for previous in previous/*.deb; do
    echo "upgrading over $(dpkg-deb -f "$previous" Package) $(dpkg-deb -f "$previous" Version)"
  done
fi
install ./*.deb
for package in "${packages[@]}"; do
  [[ $(dpkg-query -W -f '${db:Status-Abbrev}' "$package") == "ii " ]] || fail "$package is not installed"
done
[[ $(qorvinta --version) == qorvinta\ * ]] || fail "qorvinta --version"
[[ $(qorvinta-identify --label /tmp/memo.txt) == "/tmp/memo.txt: text" ]] ||
  fail "qorvinta-identify after the upgrade"
purge_all
[[ -f /root/.config/qorvinta/QORVINTA.INI ]] || fail "the purge removed the user's settings"
same_as_before "installing, upgrading and purging every package"

[[ $failed -eq 0 ]] && echo "clean root: install, upgrade and purge are clean"
exit $failed
