#!/bin/bash
# include_rules.sh run on a small tree of its own: which includes break the layers and the
# module's and platform's rules.
# $1: the build folder (unused).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fixture() {
  rm -rf "$tmp/t" && mkdir -p "$tmp/t/tests"
  cp "$here/include_rules.sh" "$tmp/t/tests/"
  local f
  for f in platform/p.h brinmar-docs/module/module.h brinmar-docs/app/store.h \
    brinmar-docs/forms/testzip.h brinmar-mail/core/x.h brinmar-mail/nav/a.h brinmar-mail/update/u.h \
    brinmar-mail/shell/routes_test_util.h; do
    mkdir -p "$tmp/t/${f%/*}" && echo '#pragma once' >"$tmp/t/$f"
  done
}

# name | file | its include | exit code | output holds
cases=(
  'lower layer|brinmar-mail/nav/b.cpp|core/x.h|0|follow the folder rules'
  'upward|brinmar-mail/core/y.cpp|nav/a.h|1|brinmar-mail/core/y.cpp:1: nav/a.h  (nav/ is above core/)'
  'peer|brinmar-mail/auto/b.cpp|update/u.h|1|b.cpp:1: update/u.h  (update/ is a peer of auto/)'
  'module past module.h|brinmar-mail/nav/b.cpp|app/store.h|1|(the mail application reaches the documents module only through module/module.h)'
  'module.h|brinmar-mail/nav/b.cpp|module/module.h|0|follow the folder rules'
  "test with the module's test helper|brinmar-mail/nav/b_test.cpp|forms/testzip.h|0|follow the folder rules"
  'test with a test helper above it|brinmar-mail/core/c_test.cpp|shell/routes_test_util.h|1|(shell/ is above core/)'
  'folder in no layer|brinmar-mail/misc/m.cpp|core/x.h|1|(misc/ is in no layer)'
  'the program|brinmar-mail/main.cpp|shell/routes_test_util.h|0|follow the folder rules'
  'module includes the mail application|brinmar-docs/app/z.cpp|core/x.h|1|(the documents module includes no mail-application header)'
  'platform includes a unit|platform/q.h|module/module.h|1|(platform/ includes no application)'
)
fails=0
for c in "${cases[@]}"; do
  IFS='|' read -r name file inc code want <<<"$c"
  fixture
  mkdir -p "$tmp/t/${file%/*}" && printf '#include "%s"\n' "$inc" >"$tmp/t/$file"
  out=$(bash "$tmp/t/tests/include_rules.sh" 2>&1)
  rc=$?
  if [[ $rc != "$code" || $out != *"$want"* ]]; then
    echo "FAIL $name: exit $rc (want $code), output:"
    echo "$out" | sed 's/^/    /'
    fails=$((fails + 1))
  fi
done

if ((fails)); then
  echo "include_rules_cases: $fails case(s) failed" >&2
  exit 1
fi
echo "include_rules_cases: ${#cases[@]} cases pass"
