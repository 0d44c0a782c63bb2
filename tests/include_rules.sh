#!/bin/bash
# Folder rules of the quoted includes in every .h and .cpp (tests too): the documents
# module includes no mail-application header, platform/ includes neither, and the mail
# application's core/ and bridge/ include nothing from shell/. Then the web folders: a page's
# index.html and style sheets load only files of their own folder and of the web kit
# (platform/web, served as kit/…: "kit/" from the mail application's page, "../kit/" from the
# documents module's), never the other page's. Lists each offending line as file:line: include.
# $1: the build folder (unused; the tree is found from this file).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

files=$(find brinmar-mail brinmar-docs platform -type f \( -name '*.h' -o -name '*.cpp' \) \
  -not -path '*/testdata/*' | sort)
[[ -n "$files" ]] || {
  echo "include_rules: no sources found under $root" >&2
  exit 1
}

# An include is written relative to its unit's folder (brinmar-mail/, brinmar-docs/) or to
# the root (platform/); a unit sees its own folder first. A path found in neither is placed
# by its first folder.
grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' $files | awk '
  FNR == NR { have[$0] = 1; split($0, p, "/"); if (p[1] != "platform") dir[p[1] "/" p[2]] = 1; next }
  {
    split($0, f, ":"); file = f[1]; line = f[2]
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
    checked++
    top = inc; if (!sub(/\/.*$/, "", top)) top = ""
    from = file ~ /^platform\// ? "platform" : file ~ /^brinmar-docs\// ? "docs" : "mail"
    mine = from == "docs" ? "brinmar-docs" : "brinmar-mail"
    other = from == "docs" ? "brinmar-mail" : "brinmar-docs"
    to = ""
    if (top == "platform") to = "platform"
    else if (top != "" && ((mine "/" inc) in have)) to = mine "/" top
    else if (top != "" && ((other "/" inc) in have)) to = other "/" top
    else if (top != "" && ((mine "/" top) in dir)) to = mine "/" top
    else if (top != "" && ((other "/" top) in dir)) to = other "/" top
    why = ""
    if (from == "platform" && to ~ /^brinmar-/) why = "platform/ includes no application"
    else if (from == "docs" && to ~ /^brinmar-mail\//)
      why = "the documents module includes no mail-application header"
    else if (file ~ /^brinmar-mail\/(core|bridge)\// && to == "brinmar-mail/shell") {
      split(file, d, "/"); why = d[2] "/ includes nothing from shell/"
    }
    if (why != "") { printf "%s:%s: %s  (%s)\n", file, line, inc, why; bad++ }
  }
  END {
    if (checked == 0) { print "include_rules: no includes found" > "/dev/stderr"; exit 1 }
    if (bad > 0) { printf "include_rules: %d include(s) break the folder rules\n", bad > "/dev/stderr"; exit 1 }
    printf "include_rules: %d includes follow the folder rules\n", checked
  }
' <(echo "$files") -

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
