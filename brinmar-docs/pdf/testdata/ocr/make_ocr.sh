#!/bin/bash
# The scanned-form fixtures: A4 pages drawn by ImageMagick at 290 dpi (a form with labels,
# blanks, check boxes and a ruled crew list; a cover letter), and the TSV Debian's tesseract
# reads from them (--psm 3 --oem 1, the English data the program packs) after img2pdf and
# pdftoppm -r 290, as the browser runner renders them.
#   make_ocr.sh png DIR   only draws the pictures into DIR
#   make_ocr.sh           draws them in a temporary folder and writes <name>.tsv here
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)

# One A4 page at 290 dpi: 2397 × 3393 pixels, 290/72 pixels a point; $1 the file, the rest
# ImageMagick drawing arguments in points scaled here.
page() {
  local out=$1
  shift
  convert -size 2397x3393 xc:white -density 290 -units PixelsPerInch -fill black \
    -font DejaVu-Sans "$@" -type Grayscale "$out"
}
p() { awk -v v="$1" 'BEGIN { printf "%d", v * 290 / 72 }'; }  # points to pixels

draw() {
  local dir=$1
  local -a a=()
  a+=(-font DejaVu-Sans-Bold -pointsize 20 -annotate "+$(p 72)+$(p 90)" "PRE-ARRIVAL INFORMATION" -font DejaVu-Sans)
  a+=(-pointsize 12 -annotate "+$(p 72)+$(p 140)" "1. SHIP PARTICULARS")
  a+=(-pointsize 11 -annotate "+$(p 72)+$(p 180)" "Ship's name:")
  a+=(-strokewidth 3 -draw "line $(p 160),$(p 182) $(p 400),$(p 182)" -strokewidth 1)
  a+=(-pointsize 11 -annotate "+$(p 72)+$(p 215)" "Port of registry: ________")
  a+=(-pointsize 11 -annotate "+$(p 72)+$(p 250)" "IMO number:")
  a+=(-pointsize 11 -annotate "+$(p 72)+$(p 285)" "Name of master")
  a+=(-pointsize 11 -annotate "+$(p 72)+$(p 320)" "Condition")
  a+=(-fill none -stroke black -strokewidth 3 -draw "rectangle $(p 160),$(p 311) $(p 170),$(p 321)")
  a+=(-draw "rectangle $(p 240),$(p 311) $(p 250),$(p 321)" -stroke none -fill black)
  a+=(-pointsize 11 -annotate "+$(p 176)+$(p 320)" "Loaded" -annotate "+$(p 256)+$(p 320)" "Ballast")
  a+=(-pointsize 12 -annotate "+$(p 72)+$(p 380)" "2. CREW LIST")
  a+=(-pointsize 11 -annotate "+$(p 76)+$(p 410)" "Name" -annotate "+$(p 250)+$(p 410)" "Rank"
    -annotate "+$(p 380)+$(p 410)" "Nationality")
  local y
  for y in 418 436 454 472 490 508 526 544; do
    a+=(-strokewidth 3 -draw "line $(p 72),$(p $y) $(p 523),$(p $y)")
  done
  page "$dir/form.png" "${a[@]}"

  local -a l=(-pointsize 11 -annotate "+$(p 72)+$(p 90)" "Dear Master,")
  local lines=(
    "We are pleased to confirm that we will act as your agents during the coming call."
    "Please find attached the pre-arrival questionnaire of the port, which we ask you"
    "to complete and return to us not later than twenty four hours before arrival."
    "The pilot station will be informed of your estimated time of arrival by us and"
    "we kindly ask you to keep us advised of any change to it as soon as possible."
    "Berthing is planned on arrival subject to the weather and the traffic in port."
    "The crew list, the stores list and the last ten ports of call are required by"
    "the authorities together with the copies of the certificates of the vessel."
    "Shore leave will be granted to crew members holding valid seamen books only."
    "Fresh water and provisions can be arranged at the berth on request to our office."
    "Waste delivery is mandatory and the notification form must reach us in time."
    "We remain at your disposal for any further information you may require from us."
    "Our duty officer can be reached by telephone at any time of the day and night."
    "With best regards from the whole team of the agency and wishes of a safe passage.")
  y=130
  local s
  for s in "${lines[@]}"; do
    l+=(-annotate "+$(p 72)+$(p $y)" "$s")
    y=$((y + 16))
  done
  page "$dir/letter.png" "${l[@]}"
}

if [[ ${1:-} == png ]]; then
  draw "$2"
  exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
draw "$tmp"
mkdir -p "$tmp/data"
gzip -dc "$root/node_modules/@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz" \
  >"$tmp/data/eng.traineddata"
for name in form letter; do
  img2pdf --imgsize 290dpi -o "$tmp/$name.pdf" "$tmp/$name.png"
  pdftoppm -r 290 -png -singlefile "$tmp/$name.pdf" "$tmp/$name-page"
  tesseract "$tmp/$name-page.png" "$tmp/$name" --tessdata-dir "$tmp/data" -l eng --psm 3 --oem 1 \
    -c tessedit_create_tsv=1 >/dev/null 2>&1
  cp "$tmp/$name.tsv" "$here/$name.tsv"
done
