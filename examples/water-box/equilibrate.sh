#!/usr/bin/env bash
# Rewrites water-box.xyz with the box equilibrated at the example's bath.
#
# make_coordinates.py builds the starting box: the waters on a lattice
# around the ethanol. That lattice is far from liquid water, and a run
# started on it heats well above the bath while it melts. This script runs
# the core itself on the box for 40 ps at 300 K, with the example's key and
# parameter files, and keeps the last frame (positions only; the example
# draws fresh velocities at the bath). To start over from the lattice, run
# make_coordinates.py and then this script; running this script again
# continues from the box it last wrote.
set -euo pipefail
cd "$(dirname "$0")/../.."
example=examples/water-box

dt=2                 # fs
steps=20000          # 40 ps
frame_interval=1     # ps; the archive keeps every tenth frame
last_frame=$((steps * dt / 1000 / frame_interval))
if [ $((last_frame % 10)) -ne 0 ]; then
    echo "the last frame ($last_frame) must be a tenth frame to be archived" >&2
    exit 1
fi

scripts/ensure-packages.sh cmake make g++ libbz2-dev
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVLTCORE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
tools="$build/host"
run=build/equilibrate-run
rm -rf "$run"
mkdir -p "$run"

"$tools/vltkey" "$run/demo.key" --demo
"$tools/vltpack" --key "$run/demo.key" --xyz "$example/water-box.xyz" --keys "$example/water-box.key" \
    --prm "$example/water-box.prm" --steps "$steps" --dt "$dt" --frame-interval "$frame_interval" \
    --temperature 300 --id 1,2,3,4 --out "$run/wudata_01.dat"

echo "== equilibrating: $steps steps of $dt fs at 300 K (a minute or more)"
status=0
(cd "$run" && VLTCORE_KEY_FILE="$PWD/demo.key" "../../$tools/vltcore" -dir . -suffix 01) >"$run/core-output.txt" 2>&1 ||
    status=$?
if [ "$status" -ne 100 ]; then
    echo "the core ended with exit code $status, not 100 (finished); see $run/core-output.txt" >&2
    exit 1
fi
"$tools/vltunpack" --key "$run/demo.key" --in "$run/wuresults_01.dat" --out-dir "$run/results" >/dev/null

# A frame in the archive is its frame line of 64 characters, then the
# coordinate file's layout: the count record and one record per atom. The
# title and the atom count are the old file's; only the frame's atom
# records are taken.
title=$(head -n 1 "$example/water-box.xyz")
atoms=$(awk 'NR == 1 { print $1 }' "$example/water-box.xyz")
new="$run/water-box.xyz"
LC_ALL=C awk -v atoms="$atoms" -v title="$title" -v last="$(printf '%04d' "$last_frame")" '
    { line[NR] = $0 }
    END {
        count = sprintf("%6d", atoms)
        start = 0
        for (i = 1; i < NR; ++i) {
            if (length(line[i]) == 64 && substr(line[i + 1], 1, 6) == count) start = i
        }
        if (start == 0 || substr(line[start], 61, 4) != last) {
            print "the archive does not end in frame " last > "/dev/stderr"
            exit 1
        }
        print title
        for (k = 1; k <= atoms; ++k) {
            record = line[start + 1 + k]
            if (substr(record, 1, 6) != sprintf("%6d", k)) {
                print "frame " last " has no record for atom " k > "/dev/stderr"
                exit 1
            }
            print record
        }
    }' "$run/results/archive.arc" >"$new"
mv "$new" "$example/water-box.xyz"

# The averages take in the first picoseconds, while the box still settles;
# ./run-example shows how the new box holds the bath.
echo "== the run's averages and fluctuations (run summary)"
LC_ALL=C grep -a -x '[[:print:]]*' "$run/results/summary.bed" | sed -n '/^RunAverages/,$p'
echo "== wrote $example/water-box.xyz from frame $last_frame"
