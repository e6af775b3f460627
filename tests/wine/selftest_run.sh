#!/usr/bin/env bash
# Runs `vorflux.exe --selftest` with CI=true in a throw-away Wine prefix (a
# copy of the test prefix, or a fresh one) whose Windows build number is
# raised so the build-gated tweaks run, and checks the report: the failure
# count equals the number of FAIL lines, the report file holds what was
# printed, the test data folder is gone, every check that Wine can pass
# passed, and the only FAIL lines are those of Wine's known gaps.
#
#   tests/wine/selftest_run.sh [--overhead]
#
# Uses $VORFLUX_BUILD_DIR (default build/) for win/vorflux.exe and the test
# prefix wine/. With --overhead (build the targets vorflux_selftest_floor and
# vorflux_platform_bench first) a 640x480 window of the platform bench's
# window child holds the foreground during the run, so the first look
# includes a module scan; the floor program times the bare Windows calls of
# the two loops just before and just after the self-test, against the same
# window, and the platform bench runs last for its own figures.
# Ends with "selftest run: passed" or "selftest run: failed"; exit code 0 or 1.
set -uo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

overhead=
[ "${1:-}" = --overhead ] && overhead=1

exe=$build_root/win/vorflux.exe
bench=$build_root/win/vorflux_platform_bench.exe
floor=$build_root/win/vorflux_selftest_floor.exe
if [ ! -f "$exe" ]; then
  echo "selftest run: $exe is missing" >&2
  echo "selftest run: failed"
  exit 1
fi
if [ -n "$overhead" ] && { [ ! -f "$bench" ] || [ ! -f "$floor" ]; }; then
  echo "selftest run: build the targets vorflux_selftest_floor and vorflux_platform_bench first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vorflux-selftest-run.XXXXXX")
prefix=$work/prefix
own_xvfb=
holder=

finish() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
  [ -n "$own_xvfb" ] && kill "$own_xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# A display of our own: 800x600, so that the 640x480 window of the bench's
# window child covers more than 0.6 of it without being fullscreen.
xvfb_start 141 190 800x600x24 && own_xvfb=$xvfb_pid
if [ -z "$own_xvfb" ]; then
  echo "selftest run: failed"
  exit 1
fi

t0=$(date +%s.%N)
if [ -f "$build_root/wine/system.reg" ]; then
  cp -a "$build_root/wine" "$prefix"
else
  WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
fi
export WINEPREFIX=$prefix
wineserver -p 2>/dev/null
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
wine reg.exe add 'HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion' /v CurrentBuildNumber \
  /d 22631 /f </dev/null >/dev/null 2>&1
t1=$(date +%s.%N)
echo "selftest run: prefix ready in $(echo "$t1 - $t0" | bc) s"

if [ -n "$overhead" ]; then
  wine "$bench" --child none </dev/null >/dev/null 2>&1 &
  holder=$!
  sleep 3
  wine "$floor" 3 </dev/null 2>&1 | tr -d '\r' | tee "$work/floor1.txt"
fi

mkdir -p "$work/run"
(cd "$work/run" && CI=true timeout 600 wine "$exe" --selftest </dev/null) 2>"$work/err.txt" \
  | tr -d '\r' >"$work/out.txt"
rc=${PIPESTATUS[0]}
t2=$(date +%s.%N)
cat "$work/out.txt"
echo "selftest run: vorflux.exe --selftest took $(echo "$t2 - $t1" | bc) s, exit code $rc"

problems=0
problem() {
  echo "selftest run: PROBLEM: $*"
  problems=$((problems + 1))
}

out=$work/out.txt
fails=$(grep -c '^FAIL ' "$out")
last=$(tail -n 1 "$out")
[ "$last" = "$fails failure(s)" ] || problem "last line is '$last', but there are $fails FAIL lines"
[ "$(tail -n 2 "$out" | head -n 1)" = "" ] || problem "no empty line before the failure count"
expected_rc=0
[ "$fails" -gt 0 ] && expected_rc=1
[ "$rc" = "$expected_rc" ] || problem "exit code $rc, expected $expected_rc"
if [ -f "$work/run/vorflux-selftest.log" ]; then
  cmp -s "$work/run/vorflux-selftest.log" "$out" || problem "vorflux-selftest.log differs from the output"
else
  problem "no vorflux-selftest.log"
fi
[ -s "$work/err.txt" ] && problem "standard error: $(head -c 500 "$work/err.txt")"
left=$(find "$prefix/drive_c/users" -maxdepth 6 -regextype posix-extended \
  -regex '.*/vorflux-selftest-[0-9]+(-[0-9a-f]+)?' 2>/dev/null)
[ -z "$left" ] || problem "the test data folder is still there: $left"

# What Wine can do must pass (and must have run at all).
required=(
  '^machine: laptop=false build=22631 cpu=.'
  '^== persistent tweaks: apply -> verify -> revert -> compare$'
  '^SKIP power_high_performance       This power plan is not available on this PC$'
  '^OK   game_mode_on$'
  '^OK   game_dvr_off$'
  '^OK   hags_on$'
  '^OK   mpo_off$'
  '^OK   windowed_flip_model$'
  '^== session tweaks against a stand-in game process$'
  '^OK   Shooter keep_awake$'
  '^OK   Shooter background_apps_lower$'
  '^OK   Shooter game_priority_high$'
  '^OK   Shooter shooter_mouse_accel_off$'
  '^OK   Shooter competitive_priority_high$'
  '^OK   Shooter session restored$'
  '^OK   OpenWorld keep_awake$'
  '^OK   OpenWorld background_apps_lower$'
  '^OK   OpenWorld game_priority_high$'
  '^OK   OpenWorld standby_purge$'
  '^OK   OpenWorld session restored$'
  '^cpu sets: [0-9]+ logical processors, L3 sizes \{[0-9, ]+\} KB, efficiency classes \{[0-9, ]+\}$'
  '^== detection$'
  '^installed games found: [0-9]+$'
  '^free memory: Ok\([0-9]+\) MB$'
  '^== frame counter \(300 presents from a Direct3D 11 WARP window\)$'
  '^== overhead \(budgets: detection tick < 2 ms, memory < 40 MB without window\)$'
  '^game databases loaded in [0-9]+ ms \(138 curated, [0-9]+ Steam genres\)$'
  '^installed-game scan: [0-9]+ ms$'
  '^first look at a new foreground app \(worst case, includes module scan\): [0-9]+ us$'
  '^steady watcher tick \(every 2 s\): [0-9]+ us; CPU used by this whole test: [0-9]+ ms$'
  '^working set: [0-9]+ MB$'
)
for pattern in "${required[@]}"; do
  grep -Eq -- "$pattern" "$out" || problem "missing line: $pattern"
done

# Wine's known gaps, each with its reason.
gaps=(
  '^FAIL core_parking_off apply=Err\("read active power plan failed \(120\)"\) revert=Ok\(\(\)\) restored=true$'
  '^FAIL (Shooter|OpenWorld) game_throttling_off cannot change power throttling: '
  '^FAIL cpu sets: before=Err\("cannot read the game.s CPU cores: '
  '^FAIL icon extraction: None$'
  '^FAIL (DXGI events|kernel events|both): counted 0 frame times \(0 FPS\), expected about 299$'
  '^FAIL memory over budget$'
)
reasons=(
  'Wine has no power-plan read/write functions'
  'Wine cannot set power throttling of a process'
  'Wine lacks GetProcessDefaultCpuSets'
  "Wine's explorer.exe carries no icon"
  'Wine delivers no real-time trace events (OpenTraceW fails)'
  "Wine's Direct3D 11 runs Mesa's llvmpipe inside the process"
)
# Mesa's llvmpipe alone takes well over 80 MB; an over-budget working set
# below that is no Wine cost but a regression of our own.
llvmpipe_mb=80
working_set=$(sed -n 's/^working set: \([0-9]*\) MB$/\1/p' "$out" | tail -n 1)
while IFS= read -r line; do
  known=
  for i in "${!gaps[@]}"; do
    if grep -Eq -- "${gaps[$i]}" <<<"$line"; then
      known="${reasons[$i]}"
      break
    fi
  done
  if [ "$line" = "FAIL memory over budget" ] && ! [ "${working_set:-0}" -gt "$llvmpipe_mb" ]; then
    problem "memory over budget with a working set of ${working_set:-no} MB, not above Wine's ${llvmpipe_mb} MB"
    continue
  fi
  if [ -n "$known" ]; then
    echo "selftest run: wine gap: $line  [$known]"
  else
    problem "a check that Wine can pass failed: $line"
  fi
done < <(grep '^FAIL ' "$out")

if [ -n "$overhead" ]; then
  wine "$floor" 3 </dev/null 2>&1 | tr -d '\r' | tee "$work/floor2.txt"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  holder=
  sleep 1
  wine "$bench" 5 </dev/null 2>&1 | tr -d '\r' | tee "$work/bench.txt"
  first=$(sed -n 's/^first look .*: \([0-9]*\) us$/\1/p' "$out")
  tick=$(sed -n 's/^steady watcher tick (every 2 s): \([0-9]*\) us;.*/\1/p' "$out")
  floor_first=$(cat "$work/floor1.txt" "$work/floor2.txt" | sed -n 's/^floor first look: \([0-9]*\) us$/\1/p')
  floor_tick=$(cat "$work/floor1.txt" "$work/floor2.txt" | sed -n 's/^floor steady tick: \([0-9]*\) us$/\1/p')
  if [ -n "$first" ] && [ -n "$tick" ] && [ "$(wc -w <<<"$floor_first")" = 2 ] &&
     [ "$(wc -w <<<"$floor_tick")" = 2 ]; then
    ff=$(echo "($(tr ' \n' '++' <<<"$floor_first")0) / 2" | bc -l)
    ft=$(echo "($(tr ' \n' '++' <<<"$floor_tick")0) / 2" | bc -l)
    printf 'selftest run: steady tick %s us / floor %.1f us (before and after) = %.3f\n' \
      "$tick" "$ft" "$(echo "$tick / $ft" | bc -l)"
    printf 'selftest run: first look %s us / floor %.1f us (before and after) = %.3f\n' \
      "$first" "$ff" "$(echo "$first / $ff" | bc -l)"
  else
    problem "overhead figures not found"
  fi
fi

if [ "$problems" = 0 ]; then
  echo "selftest run: passed"
  exit 0
fi
echo "selftest run: failed"
exit 1
