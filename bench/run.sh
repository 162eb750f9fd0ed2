#!/bin/sh
# Builds the benchmarks in release form and reports the game's figures on
# this machine, beside the targets they are meant to meet:
#   idle CPU at the main menu        under 1 % of a core
#   a move in the terminal (/O /F)   under 1 ms beyond a plain echo
#   moves at k = 2, 5, 10            one write per animation step; /O /F at
#                                    k = 10 under 100 us beyond the echo
#   bytes of a move at k = 2, 5, 10  beside the least a change of the
#                                    screen needs: UTF-8 at most 1.3 times
#                                    the least, for /O /F and for each frame
#                                    of the animation
#   load plus save of 999 problems   under 5 ms of CPU
#   peak resident memory             under 8 MiB
#   a 50 MB line or a 1 GB sparse file   start under 50 ms, under 8 MiB
#   start with the shared library    as fast as with the folder's own
#                                    KEL.DAT of the same 999 problems
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Move).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-"$root/build-bench"}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}  # JOBS: fewer on a shared machine

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKEL_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target kel kel-solve kel-shared-bench kel_benchmarks >/dev/null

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
    /"median_us":/             { median[name] = value() }
    /"echo_median_us":/        { echo_median[name] = value() }
    /"cpu_percent_of_a_core":/ { idle = value() }
    /"peak_rss_KiB":/          { rss = value() }
    /"start_peak_rss_KiB":/    { start_rss[name] = value() }
    /"error_message":/         { failed[name] = value() }
    END {
        # A figure left out of the summary is never left out in silence.
        for (n in failed) printf "ERROR in %s: %s (its figure is missing below)\n", n, failed[n]
        for (n in real) {
            if (n ~ /^MoveKeyInPty\/k:5\/animated:0/) { move = median[n]; echo = echo_median[n] }
            if (n ~ /^LoadSaveFullLibrary/) { ls_real = real[n]; ls_cpu = cpu[n] }
            if (n ~ /^LoadHugeLine/) huge_line = real[n]
            if (n ~ /^LoadSparseFile/) sparse = real[n]
            if (n ~ /^StartWithHugeFile\/0/) { start_line = real[n]; rss_line = start_rss[n] }
            if (n ~ /^StartWithHugeFile\/1/) { start_sparse = real[n]; rss_sparse = start_rss[n] }
            if (n ~ /^StartWithHugeFile\/2/) { start_full = real[n]; rss_full = start_rss[n] }
            if (n ~ /^StartWithSharedLibrary\/0/) start_own = real[n]
            if (n ~ /^StartWithSharedLibrary\/1/) start_shared = real[n]
        }
        print ""
        print "Figures of this machine (targets in brackets):"
        if (idle != "") printf "  idle CPU at the main menu     %9.3f %% of a core  (< 1 %%)\n", idle
        if (move != "" && echo != "")
            printf "  move key to end of output     %9.1f us; plain echo %.1f us; ratio %.2f; %.1f us beyond the echo  (< 1000 us beyond; /O /F, k = 5, medians)\n", move, echo, move / echo, move - echo
        if (ls_real != "")
            printf "  load + save of 999 problems   %9.3f ms wall, %.3f ms CPU  (< 5 ms CPU)\n", ls_real, ls_cpu
        if (rss != "") printf "  peak resident memory          %9.0f KiB = %.2f MiB  (< 8 MiB)\n", rss, rss / 1024
        if (huge_line != "") printf "  load of a 50 MB line          %9.3f ms; of a 1 GB sparse file %.3f ms; of 999 problems (with save) %.3f ms\n", huge_line, sparse, ls_real
        if (start_line != "")
            printf "  start to the main menu        %9.1f ms with a 50 MB line, %.1f ms with a 1 GB sparse file, %.1f ms with 999 problems  (< 50 ms)\n", start_line, start_sparse, start_full
        if (start_shared != "" && start_own != "")
            printf "  start with the shared library %9.1f ms; with the folder'"'"'s own KEL.DAT %.1f ms (999 problems each)  (no slower)\n", start_shared, start_own
        if (rss_line != "")
            printf "  peak memory of those runs     %9.0f KiB, %.0f KiB, %.0f KiB  (< 8 MiB = 8192 KiB)\n", rss_line, rss_sparse, rss_full
    }' "$out"

# kel-solve's figures, each beside the reference search of
# bench/reference_solver.h from the same run:
#   single search per 11-move row      at most 2 us, and no slower than the reference
#   the slowest rows                   at most 25 us (of all rows, and of
#                                      five rows of earlier measurements)
#   census on all cores / on one core  at most 60 ms / 0.3 s wall
#   census peak resident memory        at most 25 MiB
#   kel-solve --library of 999         a few milliseconds
#   kel-solve - of all 3,628,800 rows  at most a quarter of the reference
#                                      search's time for them, every
#                                      answer the fewest moves
awk '
    function value() { v = $0; sub(/^[^:]*: */, "", v); sub(/,$/, "", v); gsub(/"/, "", v); return v }
    function worst(prefix,   n, w) { w = ""; for (n in real) if (index(n, prefix) == 1 && (w == "" || real[n] + 0 > w + 0)) w = real[n]; return w }
    /"name":/               { name = value() }
    /"real_time":/          { real[name] = value() }
    /"us_per_row":/         { per_row[name] = value() }
    /"solver_peak_KiB":/    { solver_peak = value() }
    /"reference_peak_KiB":/ { reference_peak = value() }
    /"baseline_peak_KiB":/  { baseline_peak = value() }
    /"wrong_answers":/      { wrong_answers = value() }
    END {
        any_all = 0
        for (n in real) if (n ~ /^AllRowsOnStandardInput/) any_all = 1
        if (!("SolveElevens" in per_row) && !("SolverCensus/real_time" in real) && !any_all) exit
        print ""
        print "kel-solve on this machine, beside the reference (targets in brackets):"
        if ("SolveElevens" in per_row)
            printf "  per 11-move row               %9.3f us; reference %.3f us  (<= 2 us, <= reference)\n", per_row["SolveElevens"], per_row["ReferenceElevens"]
        if ("SolveRandom" in per_row)
            printf "  per random row                %9.3f us; reference %.3f us\n", per_row["SolveRandom"], per_row["ReferenceRandom"]
        if (worst("SolveSlowest/") != "")
            printf "  slowest of the slowest rows   %9.1f us; reference %.1f us  (<= 25 us)\n", worst("SolveSlowest/"), worst("ReferenceSlowest/")
        if (worst("SolveSample/") != "")
            printf "  slowest of the five samples   %9.1f us; reference %.1f us  (<= 25 us)\n", worst("SolveSample/"), worst("ReferenceSample/")
        if ("SolverCensus/real_time" in real)
            printf "  census, all cores             %9.1f ms wall; reference %.1f ms  (<= 60 ms)\n", real["SolverCensus/real_time"], real["ReferenceCensus/real_time"]
        if ("SolverCensusOneCore/real_time" in real)
            printf "  census, one core              %9.1f ms wall; reference %.1f ms  (<= 300 ms)\n", real["SolverCensusOneCore/real_time"], real["ReferenceCensusOneCore/real_time"]
        if (solver_peak != "")
            printf "  census peak resident memory   %9.2f MiB; reference %.2f MiB; the bare program %.2f MiB  (<= 25 MiB)\n", solver_peak / 1024, reference_peak / 1024, baseline_peak / 1024
        if ("LibraryReport" in real)
            printf "  --library of 999 problems     %9.3f ms (read and report); the reference solving its rows %.3f ms  (a few ms)\n", real["LibraryReport"], real["ReferenceLibrary"]
        all = ""; ref_all = ""
        for (n in real) {
            if (n ~ /^AllRowsOnStandardInput/) all = real[n]
            if (n ~ /^ReferenceAllRows/) ref_all = real[n]
        }
        if (all != "" && ref_all != "")
            printf "  kel-solve - of all rows       %9.0f ms wall (%d answers not the fewest); reference search %.0f ms; ratio %.2f  (<= 0.25)\n", all, wrong_answers, ref_all, all / ref_all
    }' "$out"

# The game's waits, from the real game in a pseudo-terminal and from the
# waits themselves, beside the busy loops they replaced:
#   CPU per animated move               at most 5 ms
#   start-up CPU                        at most 100 ms (the first banner still about 1 s)
#   calibrated pauses, other cores busy within 10 % of their length
awk '
    function value() { v = $0; sub(/^[^:]*: */, "", v); sub(/,$/, "", v); gsub(/"/, "", v); return v }
    /"name":/ { name = value() }
    /"real_time":/ { real[name] = value() }
    /"(startup_cpu_ms|banner_s|cpu_ms_per_move|sleep_second_median_pct|sleep_second_worst_pct|sleep_tenth_median_pct|sleep_tenth_worst_pct|spin_second_median_pct|spin_second_worst_pct|spin_tenth_median_pct|spin_tenth_worst_pct)":/ {
        key = $0; sub(/^ *"/, "", key); sub(/".*/, "", key); counter[name, key] = value()
    }
    END {
        for (k in counter) { split(k, part, SUBSEP); names[part[1]] = 1 }
        start = ""; given = ""; move = ""; bare = ""; pauses = ""
        for (n in names) {
            if (n ~ /^StartUp\/count_given:0/) start = n
            if (n ~ /^StartUp\/count_given:1/) given = n
            if (n ~ /^AnimatedMove\/no_waits:0/) move = n
            if (n ~ /^AnimatedMove\/no_waits:1/) bare = n
            if (n ~ /^PausesUnderLoad/) pauses = n
        }
        if (start == "" && move == "" && pauses == "") exit
        print ""
        print "The game'"'"'s waits on this machine (targets in brackets):"
        if (start != "")
            printf "  start-up CPU (calibrating)    %9.1f ms; first banner %.2f s; with \"/L\" %.1f ms, banner %.2f s  (<= 100 ms, banner ~1 s)\n", counter[start, "startup_cpu_ms"], counter[start, "banner_s"], counter[given, "startup_cpu_ms"], counter[given, "banner_s"]
        if (move != "")
            printf "  CPU per animated move         %9.2f ms (%.0f ms wall); with waits of nothing %.2f ms  (<= 5 ms)\n", counter[move, "cpu_ms_per_move"], real[move], counter[bare, "cpu_ms_per_move"]
        if (pauses != "") {
            printf "  pause_second, loaded          %9.2f %% median, %.2f %% worst; busy loop %.1f %%, %.1f %%  (within 10 %%)\n", counter[pauses, "sleep_second_median_pct"], counter[pauses, "sleep_second_worst_pct"], counter[pauses, "spin_second_median_pct"], counter[pauses, "spin_second_worst_pct"]
            printf "  pause_tenth, loaded           %9.2f %% median, %.2f %% worst; busy loop %.1f %%, %.1f %%  (within 10 %%)\n", counter[pauses, "sleep_tenth_median_pct"], counter[pauses, "sleep_tenth_worst_pct"], counter[pauses, "spin_tenth_median_pct"], counter[pauses, "spin_tenth_worst_pct"]
        }
    }' "$out"

# Moves at k = 2, 5, 10: the block form under /O /F (one write, no wait)
# and the animated column form at /L10 (two steps: the red prefix before
# its pause, the rest after it), each against a plain echo timed between
# its own keys, so that a change of the machine's load hits both alike.
# Medians, which stray delays of a busy machine do not pull up.
# Then a move's bytes as the program writes them (CP932, which a Shift-JIS
# terminal gets unchanged) and as the UTF-8 form sends them, beside the
# least a change of the screen needs: each run of changed cells reached by
# the shortest move, an SGR only where the attribute changes, the
# characters' own bytes (in UTF-8 on black, with a column placed anew after
# each ambiguous-width character, whose width is not known). Same row, same
# moves; the animated column form also frame by frame (the red prefix
# before its pause, the rest after it), each frame against the least that
# turns the screen before it into the screen after it.
awk '
    function value() { v = $0; sub(/^[^:]*: */, "", v); sub(/,$/, "", v); gsub(/"/, "", v); return v }
    /"name":/                 { name = value() }
    /"median_us":/            { time[name] = value() }
    /"writes_per_move":/      { writes[name] = value() }
    /"bytes_per_move":/       { bytes[name] = value() }
    /"echo_median_us":/       { echo_of[name] = value() }
    /"cp932_bytes_per_move":/ { cp932[name] = value() }
    /"utf8_bytes_per_move":/  { utf8[name] = value() }
    /"least_cp932_bytes":/    { least_cp932[name] = value() }
    /"least_utf8_bytes":/     { least_utf8[name] = value() }
    /"frame1_bytes":/         { f1[name] = value() }
    /"frame1_least":/         { f1_least[name] = value() }
    /"frame2_bytes":/         { f2[name] = value() }
    /"frame2_least":/         { f2_least[name] = value() }
    END {
        for (n in time) if (n ~ /^EchoInPty/) echo = time[n]
        if (echo != "") {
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
        }
        if (length(least_cp932) == 0) exit
        print ""
        print "A move'"'"'s bytes, beside the least a change of the screen needs (the same row and moves, in process):"
        print "  form            k  CP932  least  ratio   UTF-8  least  ratio  (target: UTF-8 <= 1.3; each frame too)"
        for (f = 0; f <= 1; f++) for (ki = 1; ki <= 3; ki++) {
            k = ki == 1 ? 2 : ki == 2 ? 5 : 10
            n = (f ? "BM_MoveColumnForm/" : "BM_MoveBlockForm/") k
            if (!(n in least_cp932)) continue
            frames = ""
            if (n in f2) frames = sprintf("  frames: red %.0f / %.0f = %.2f, after %.0f / %.0f = %.2f", f1[n], f1_least[n], f1[n] / f1_least[n], f2[n], f2_least[n], f2[n] / f2_least[n])
            printf "  %-14s %2d  %5.0f  %5.0f  %5.2f  %6.0f  %5.0f  %5.2f%s\n", f ? "column (/L)" : "block (/O)", k, cp932[n], least_cp932[n], cp932[n] / least_cp932[n], utf8[n], least_utf8[n], utf8[n] / least_utf8[n], frames
        }
    }' "$out"
