#!/bin/bash
# The NMEA reader and Debian's python3-nmea2 read the same fields from the same lines
# (tests/nmea/sentences.nmea, our own fixture). $1: the build folder.
set -euo pipefail
build="${1:?build folder}"
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/probe.bash"
needProgram nmea_crosscheck "$build/nmea_read"
/usr/bin/python3 -c 'import pynmea2' 2>/dev/null || { echo "nmea_crosscheck: python3-nmea2 missing"; exit 1; }
"$build/nmea_read" "$here/nmea/sentences.nmea" |
  /usr/bin/python3 "$here/nmea/crosscheck.py" "$here/nmea/sentences.nmea"
