#!/usr/bin/env bash
# Regenerates the brand images in web/public from the geometry below: the
# mark and wordmark SVGs, the PNG icons, the maskable and touch icons and
# favicon.ico. The outputs are committed, so the build itself needs no
# rasteriser; run this only after changing the artwork.
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")/../public"

for tool in rsvg-convert convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "brand.sh: $tool is missing (apt-get install librsvg2-bin imagemagick)" >&2
    exit 1
  fi
done

accent="#6366f1"
ink="#0b0f17"
ink_on_dark="#f1f5f9"

# The mark: a "Z" whose diagonal breaks into a bolt, drawn on a 512 grid with
# half-turn symmetry about the centre. The outline is also stroked in its own
# colour with round joins, which softens the corners and sets the weight;
# the tiny favicons get a heavier stroke so the glyph survives at 16 px.
glyph="M148 132H364V188L300 240H350L248 324H364V380H148V324L212 272H162L264 188H148Z"
corner=116

glyph_path() { # weight
  printf '<path d="%s" fill="#fff" stroke="#fff" stroke-width="%s" stroke-linejoin="round"/>' "$glyph" "$1"
}

# Rounded square with transparent corners: favicons and the wordmark.
mark_svg() { # weight
  printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><rect width="512" height="512" rx="%s" fill="%s"/>%s</svg>\n' \
    "$corner" "$accent" "$(glyph_path "$1")"
}

# Full-bleed square for launchers that apply their own mask (maskable and
# touch icons); the glyph stays well inside the central safe circle.
bleed_svg() {
  printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512"><rect width="512" height="512" fill="%s"/>%s</svg>\n' \
    "$accent" "$(glyph_path 12)"
}

# "Zembra" as round-capped monoline strokes (baseline 0, x-height 20, cap
# height 28), so it renders the same everywhere without a font.
letters='<path d="M0-28H17L0 0H17"/><path d="M26-10H46A10 10 0 1 0 43.07-2.93"/><path d="M55 0V-20M55-13.5A6.5 6.5 0 0 1 68-13.5V0M68-13.5A6.5 6.5 0 0 1 81-13.5V0"/><path d="M90-29V0"/><circle cx="100" cy="-10" r="10"/><path d="M119 0V-20M119-10C119-16.5 123-20 129.5-20"/><circle cx="146" cy="-10" r="10"/><path d="M156-20V0"/>'

wordmark_svg() { # text colour
  printf '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 224 48" width="224" height="48"><title>Zembra</title><svg width="48" height="48" viewBox="0 0 512 512"><rect width="512" height="512" rx="%s" fill="%s"/>%s</svg><g transform="translate(64 38)" fill="none" stroke="%s" stroke-width="4.75" stroke-linecap="round" stroke-linejoin="round">%s</g></svg>\n' \
    "$corner" "$accent" "$(glyph_path 12)" "$1" "$letters"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p brand icons
mark_svg 12 >favicon.svg
mark_svg 24 >"$work/small.svg"
bleed_svg >"$work/bleed.svg"
wordmark_svg "$ink" >brand/wordmark.svg
wordmark_svg "$ink_on_dark" >brand/wordmark-on-dark.svg

render() { # source size output
  rsvg-convert --width "$2" --height "$2" "$1" --output "$3"
}

for size in 16 32; do render "$work/small.svg" "$size" "icons/icon-$size.png"; done
for size in 48 64 128 192 256 512; do render favicon.svg "$size" "icons/icon-$size.png"; done
for size in 192 512; do render "$work/bleed.svg" "$size" "icons/maskable-$size.png"; done
render "$work/bleed.svg" 180 apple-touch-icon.png

convert icons/icon-16.png icons/icon-32.png icons/icon-48.png favicon.ico
