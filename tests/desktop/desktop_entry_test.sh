#!/bin/sh
# The desktop entry and the icons as a desktop reads them.
# Usage: desktop_entry_test.sh DESKTOP_FOLDER [DESKTOP_FILE_VALIDATE]
set -eu
desktop=$1
validate=${2:-}
entry=$desktop/qorvinta.desktop
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

case $validate in
  "" | *NOTFOUND) echo "desktop-file-validate is not installed: entry not validated" ;;
  *) "$validate" "$entry" || fail "desktop-file-validate reports problems" ;;
esac

# The program opens a file as a name in its box, after "--" so that no name is an option.
grep -qx 'Exec=qorvinta -- %f' "$entry" || fail "Exec is not 'qorvinta -- %f'"
grep -qx 'Icon=qorvinta' "$entry" || fail "Icon is not qorvinta"

# A file identifier never becomes the default opener of a type, even as the only program
# that could open it. Asked as a desktop without further applications would ask.
if command -v xdg-mime >/dev/null && command -v update-desktop-database >/dev/null; then
  data=$(mktemp -d)
  trap 'rm -rf "$data"' EXIT
  mkdir -p "$data/share/applications" "$data/config"
  cp "$entry" "$data/share/applications/"
  update-desktop-database "$data/share/applications"
  for type in text/plain application/zip application/octet-stream image/jpeg \
    application/msword application/x-ms-dos-executable; do
    default=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
      -u GNOME_DESKTOP_SESSION_ID XDG_DATA_HOME="$data/share" XDG_DATA_DIRS="$data/share" \
      XDG_CONFIG_HOME="$data/config" XDG_CONFIG_DIRS="$data/config" \
      xdg-mime query default "$type" 2>/dev/null || true)
    [ "$default" != qorvinta.desktop ] || fail "the default opener of $type"
  done
else
  grep -q '^MimeType=' "$entry" && fail "the entry lists MIME types"
fi

# Every size of the icon is there and has that size (a PNG's width and height are the
# big-endian numbers at bytes 16 and 20).
for size in 16 24 32 48 64 128 256; do
  png=$desktop/icons/qorvinta-$size.png
  if [ ! -f "$png" ]; then
    fail "no $size px icon"
    continue
  fi
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x$size" ] || fail "qorvinta-$size.png is $dims"
done
grep -q '<svg' "$desktop/icons/qorvinta.svg" || fail "no scalable icon"

exit $failed
