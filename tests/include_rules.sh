#!/bin/bash
# Folder rules of the quoted includes in every .h and .cpp (tests too): the documents
# module includes no mail-application header, platform/ includes neither, the mail
# application reaches the module only through module/module.h, and the mail application's
# folders include only their own folder, lower layers of the table below and platform/. Then
# the web folders: a page's index.html and style sheets load only files of their own folder and
# of the web kit (platform/web, served as kit/…: "kit/" from the mail application's page,
# "../kit/" from the documents module's), never the other page's. Lists each offending line as
# file:line: include  (reason) and exits 1.
# $1: the build folder (unused; the tree is found from this file).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The mail application's folders as layers, lowest first, one line a layer; the folders of a line
# are peers and include not each other. The program's own main.cpp sits above them all.
layers="
core
bridge
reports
mailwork
crew
ai
nav
engine
voyage
safety
sources
folders
auto update lai
desk
shell
"
files=$(find brinmar-mail brinmar-docs platform -type f \( -name '*.h' -o -name '*.cpp' \) \
  -not -path '*/testdata/*' | sort)
[[ -n "$files" ]] || {
  echo "include_rules: no sources found under $root" >&2
  exit 1
}

# An include is written relative to its unit's folder (brinmar-mail/, brinmar-docs/) or to
# the root (platform/); a unit sees its own folder first. A path found in neither is placed
# by its first folder. A test (*_test.cpp, *_fuzz.cpp) and a test helper (test*.h,
# *_test_util.h, *_mock.h) keep the layers too, and may also include the module's test helpers.
# Output: "B<tab>line" for each break, then "N<tab>count".
includes() { grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' $files || true; }
result=$(includes | awk -v layers="$layers" '
  function testfile(f, b) {
    b = f; sub(/.*\//, "", b)
    return b ~ /(_test|_fuzz)\.cpp$|^test[^\/]*\.h$|_test_util\.h$|_mock\.h$/
  }
  BEGIN {
    n = split(layers, ln, "\n"); r = 0
    for (i = 1; i <= n; i++) {
      if (ln[i] == "") continue
      r++; m = split(ln[i], fs, " ")
      for (k = 1; k <= m; k++) rank[fs[k]] = r
    }
    top_rank = r + 1
  }
  part == 1 {
    have[$0] = 1; split($0, p, "/")
    if (p[1] != "platform") dir[p[1] "/" p[2]] = 1
    next
  }
  {
    split($0, f, ":"); file = f[1]; line = f[2]
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
    checked++
    top = inc; if (!sub(/\/.*$/, "", top)) top = ""
    from = file ~ /^platform\// ? "platform" : file ~ /^brinmar-docs\// ? "docs" : "mail"
    mine = from == "docs" ? "brinmar-docs" : "brinmar-mail"
    other = from == "docs" ? "brinmar-mail" : "brinmar-docs"
    to = ""; path = ""
    if (top == "platform") to = "platform"
    else if (top != "" && ((mine "/" inc) in have)) { to = mine "/" top; path = mine "/" inc }
    else if (top != "" && ((other "/" inc) in have)) { to = other "/" top; path = other "/" inc }
    else if (top != "" && (inc in have)) { split(inc, q, "/"); to = q[1] "/" q[2]; path = inc }
    else if (top != "" && ((mine "/" top) in dir)) to = mine "/" top
    else if (top != "" && ((other "/" top) in dir)) to = other "/" top
    why = ""
    if (from == "platform" && to ~ /^brinmar-/) why = "platform/ includes no application"
    else if (from == "docs" && to ~ /^brinmar-mail\//)
      why = "the documents module includes no mail-application header"
    else if (from == "mail" && to ~ /^brinmar-docs\//) {
      if (path != "brinmar-docs/module/module.h" && !(testfile(file) && testfile(path))) {
        why = "the mail application reaches the documents module only through module/module.h"
      }
    } else if (from == "mail" && to ~ /^brinmar-mail\//) {
      split(file, d, "/"); src = d[3] == "" ? "" : d[2]; dst = substr(to, 14)
      rs = src == "" ? top_rank : rank[src]; rd = rank[dst]
      if (src != dst) {
        if (!rs) why = src "/ is in no layer"
        else if (!rd) why = dst "/ is in no layer"
        else if (rd > rs) why = dst "/ is above " src "/"
        else if (rd == rs) why = dst "/ is a peer of " src "/"
      }
    }
    if (why == "") next
    print "B\t" sprintf("%s:%s: %s  (%s)", file, line, inc, why)
  }
  END { print "N\t" checked + 0 }
' part=1 <(echo "$files") part=2 -)

checked=$(awk -F'\t' '$1 == "N" { print $2 }' <<<"$result")
if ((checked == 0)); then
  echo "include_rules: no includes found" >&2
  exit 1
fi
bad=$(awk -F'\t' '$1 == "B" { print $2 }' <<<"$result")
if [[ -n $bad ]]; then
  echo "$bad"
  echo "include_rules: $(grep -c . <<<"$bad") include(s) break the folder rules" >&2
  exit 1
fi
echo "include_rules: $checked includes follow the folder rules"

# The web folders: every src="…", href="…" and url(…) of the pages and their style sheets.
web_bad=0 web_checked=0
while IFS= read -r hit; do
  file=${hit%%:*} rest=${hit#*:} line=${rest%%:*} ref=${rest#*:}
  ref=${ref#[\"\']} && ref=${ref%[\"\']}
  case $ref in data:* | http:* | https:* | \#* | "") continue ;; esac
  web_checked=$((web_checked + 1))
  dir=${file%/*} why=""
  if [[ $dir == platform/web ]]; then
    # The kit's page names the kit as kit/… (written from each page's place when it is served).
    [[ $ref == fonts/* || -f $dir/$ref || ($file == *.html && $ref == kit/* && -f $dir/${ref#kit/}) ]] ||
      why="the kit uses only its own files"
  elif [[ $dir == brinmar-mail/web ]]; then
    if [[ $ref == kit/* ]]; then [[ -f platform/web/${ref#kit/} ]] || why="no such kit file"
    elif [[ $ref == docs/* || $ref == ../* || $ref == /* ]]; then why="the mail application's page loads only its own files and the kit"
    elif [[ ! -e $dir/${ref%%\?*} ]]; then why="no such file"; fi
  else
    if [[ $ref == ../kit/* ]]; then [[ -f platform/web/${ref#../kit/} ]] || why="no such kit file"
    elif [[ $ref == ../* || $ref == /* ]]; then why="the documents module's page loads only its own files and the kit"
    elif [[ ! -e $dir/${ref%%\?*} ]]; then why="no such file"; fi
  fi
  if [[ -n $why ]]; then
    echo "$file:$line: $ref  ($why)"
    web_bad=$((web_bad + 1))
  fi
done < <(grep -noE '(src|href)="[^"]*"|url\([^)]*\)' brinmar-mail/web/*.html brinmar-docs/web/*.html \
  platform/web/*.html brinmar-mail/web/*.css brinmar-docs/web/*.css platform/web/*.css |
  sed -E 's/:(src|href)="([^"]*)"$/:\2/; s/:url\((.*)\)$/:\1/')
if ((web_bad > 0)); then
  echo "include_rules: $web_bad web reference(s) break the folder rules" >&2
  exit 1
fi
echo "include_rules: $web_checked web references follow the folder rules"
