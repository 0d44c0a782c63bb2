#!/bin/bash
# The committed files that scripts make from the sources beside them: the packed route planner
# page (scripts/navdata.js page) and the user guides (scripts/make-guides.py). Each is made
# again from its sources and compared with what is committed, so a changed script or text
# cannot ship with an old bundle. $1: the build folder (unused).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
node scripts/navdata.js page --check
python3 scripts/make-guides.py --check
