#!/bin/sh
# Builds the benchmarks in release form and reports the game's figures on
# this machine, beside the targets they are meant to meet:
#   idle CPU at the main menu        under 1 % of a core
#   a move in the terminal (/O /F)   under 1 ms beyond a plain echo
#   moves at k = 2, 5, 10            one write per animation step; /O /F at
#                                    k = 10 under 100 us beyond the echo
#   load plus save of 999 problems   under 5 ms
#   peak resident memory             under 8 MiB
#   a 50 MB line or a 1 GB sparse file   start under 50 ms, under 8 MiB
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Move).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-"$root/build-bench"}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEL_BENCHMARKS=ON -DKEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target kel kel_benchmarks >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
KEL_BINARY="$build/kel" "$build/kel_benchmarks" --benchmark_format=console \
    --benchmark_out="$out" --benchmark_out_format=json "$@"

# The summary: one figure per target, from the JSON the run left (one
# "key": value pair a line).
awk '
    function value() { v = $0; sub(/^[^:]*: */, "", v); sub(/,$/, "", v); gsub(/"/, "", v); return v }
    /"name":/                  { name = value() }
    /"real_time":/             { real[name] = value() }
    /"cpu_time":/              { cpu[name] = value() }
    /"cpu_percent_of_a_core":/ { idle = value() }
    /"peak_rss_KiB":/          { rss = value() }
    /"start_peak_rss_KiB":/    { start_rss[name] = value() }
    END {
        for (n in real) {
            if (n ~ /^MoveKeyInPty\/k:5\/animated:0/) move = real[n]
            if (n ~ /^EchoInPty/) echo = real[n]
            if (n ~ /^LoadSaveFullLibrary/) { ls_real = real[n]; ls_cpu = cpu[n] }
            if (n ~ /^LoadHugeLine/) huge_line = real[n]
            if (n ~ /^LoadSparseFile/) sparse = real[n]
            if (n ~ /^StartWithHugeFile\/0/) { start_line = real[n]; rss_line = start_rss[n] }
            if (n ~ /^StartWithHugeFile\/1/) { start_sparse = real[n]; rss_sparse = start_rss[n] }
            if (n ~ /^StartWithHugeFile\/2/) { start_full = real[n]; rss_full = start_rss[n] }
        }
        print ""
        print "Figures of this machine (targets in brackets):"
        if (idle != "") printf "  idle CPU at the main menu     %9.3f %% of a core  (< 1 %%)\n", idle
        if (move != "" && echo != "")
            printf "  move key to end of output     %9.1f us; plain echo %.1f us; ratio %.2f; %.1f us beyond the echo  (< 1000 us beyond)\n", move, echo, move / echo, move - echo
        if (ls_real != "")
            printf "  load + save of 999 problems   %9.3f ms wall, %.3f ms CPU  (< 5 ms)\n", ls_real, ls_cpu
        if (rss != "") printf "  peak resident memory          %9.0f KiB = %.2f MiB  (< 8 MiB)\n", rss, rss / 1024
        if (huge_line != "") printf "  load of a 50 MB line          %9.3f ms; of a 1 GB sparse file %.3f ms; of 999 problems (with save) %.3f ms\n", huge_line, sparse, ls_real
        if (start_line != "")
            printf "  start to the main menu        %9.1f ms with a 50 MB line, %.1f ms with a 1 GB sparse file, %.1f ms with 999 problems  (< 50 ms)\n", start_line, start_sparse, start_full
        if (rss_line != "")
            printf "  peak memory of those runs     %9.0f KiB, %.0f KiB, %.0f KiB  (< 8 MiB = 8192 KiB)\n", rss_line, rss_sparse, rss_full
    }' "$out"

# Moves at k = 2, 5, 10: the block form under /O /F (one write, no wait)
# and the animated column form at /L10 (two steps: the red prefix before
# its pause, the rest after it), each against a plain echo timed between
# its own keys, so that a change of the machine's load hits both alike.
# Medians, which stray delays of a busy machine do not pull up.
awk '
    function value() { v = $0; sub(/^[^:]*: */, "", v); sub(/,$/, "", v); gsub(/"/, "", v); return v }
    /"name":/            { name = value() }
    /"median_us":/       { time[name] = value() }
    /"writes_per_move":/ { writes[name] = value() }
    /"bytes_per_move":/  { bytes[name] = value() }
    /"echo_median_us":/  { echo_of[name] = value() }
    END {
        for (n in time) if (n ~ /^EchoInPty/) echo = time[n]
        if (echo == "") exit
        print ""
        printf "Moves in the terminal, medians (the plain echo alone: %.1f us; each move against the echo timed between its keys):\n", echo
        print "  form            k  writes/move  bytes/move  key to last byte      echo  beyond the echo  (target)"
        for (a = 0; a <= 1; a++) for (ki = 1; ki <= 3; ki++) {
            k = ki == 1 ? 2 : ki == 2 ? 5 : 10
            n = ""
            for (m in time) if (m ~ ("^MoveKeyInPty/k:" k "/animated:" a "/")) n = m
            if (n == "") continue
            target = a ? "(2: one per step)" : (k == 10 ? "(1; < 100 us beyond)" : "(1)")
            e = n in echo_of ? echo_of[n] : echo
            printf "  %-14s %2d  %11.2f  %10.0f  %13.1f us  %5.1f us  %12.1f us  %s\n", a ? "animated /L10" : "/O /F", k, writes[n], bytes[n], time[n], e, time[n] - e, target
        }
    }' "$out"
