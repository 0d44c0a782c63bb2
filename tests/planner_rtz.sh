#!/bin/bash
# The route planner's RTZ and plan file read by the program's own route reader: the planner's
# export of a three-waypoint plan uploaded to /api/nav/route on `brinmar -demo -mock` gives the
# same positions and names back; so does the plan file. $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
bin="$build/brinmar"
source "$(dirname "${BASH_SOURCE[0]}")/probe.bash"
needProgram planner_rtz "$bin"
command -v node >/dev/null || { echo "planner_rtz: node not found, skipped"; exit 0; }

scratch
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
node -e '
const B = require(process.argv[1] + "/brinmar-mail/navigator/bxnav.js");
const fs = require("fs");
const plan = Object.assign(B.blankPlan(Date.UTC(2026, 2, 10)), {name: "Richards Bay – Singapore",
  wps: [{lat: -28.8, lon: 32.08, name: "Richards Bay"}, {lat: -6.123456, lon: 95.5, name: "WP & <2>"},
        {lat: 1.25, lon: 103.85, name: "Singapore"}]});
fs.writeFileSync(process.argv[2] + "/plan.rtz", B.toRTZ(plan).text);
fs.writeFileSync(process.argv[2] + "/plan.bxnav.json", B.savePlan(plan).text);
' "$root" "$tmp"

startProgram planner_rtz "$bin" -demo -mock -now=2026-03-10T12:00Z
tk=(-H "X-BQX: $token")
want='[(w["lat"], w["lon"], w.get("name", "")) for w in j["route"]["wps"]] == [(-28.8, 32.08, "Richards Bay"), (-6.123456, 95.5, "WP & <2>"), (1.25, 103.85, "Singapore")]'
probe "RTZ upload" 200 - "${tk[@]}" -F "file=@$tmp/plan.rtz;filename=plan.rtz" "$base/api/nav/route"
check "RTZ positions and names" "$want"
probe "plan file upload" 200 - "${tk[@]}" -F "file=@$tmp/plan.bxnav.json;filename=plan.bxnav.json" "$base/api/nav/route"
check "plan file positions and names" "$want"
((fails == 0)) || exit 1
echo "planner_rtz: every check passed"
