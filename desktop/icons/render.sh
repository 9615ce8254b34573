#!/usr/bin/env bash
# Draws the PNGs of the program's icon. The small sizes are pixel pictures of their own, so
# that the letters stay sharp; 48 px and above come from the scalable picture.
# Needs ImageMagick and librsvg2-bin; the PNGs are kept in the repository.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
convert=/usr/bin/convert  # ImageMagick's own
for size in 16 32; do
  "$convert" "$top/shell/icons/qorvinta_$size.xpm" -strip "PNG32:$here/qorvinta-$size.png"
done
"$convert" "$here/src/qorvinta_24.xpm" -strip "PNG32:$here/qorvinta-24.png"
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$here/qorvinta.svg" -o "$here/qorvinta-$size.png"
done
