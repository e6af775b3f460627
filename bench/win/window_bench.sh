#!/usr/bin/env bash
# The window's cost under Wine + Xvfb, the real vorflux.exe beside a minimal
# Dear ImGui 1.86 program (bench/win/imgui_minimal.cpp) in the same run:
#
#   moves:   CPU time of the process (its /proc stat, all threads) per pointer
#            move, 300 moves over an empty spot of the header (xdotool);
#   idle:    CPU time over 10 s without input: the window shown, closed to
#            the tray, and started in the tray (--tray);
#   first:   window shown -> first present, from Wine's own trace (the first
#            SwapBuffers, from the window its thread mapped), median of 9;
#   frames:  the page gallery's frame build times in the real window ("All
#            settings" open, home with a running game) and the same frames
#            headless under Wine (vorflux_frame_bench.exe).
#
#   bench/win/window_bench.sh [moves|idle|first|frames]...   (all by default)
#
# VORFLUX_BENCH_DIR names a folder with another vorflux.exe and
# vorflux_page_gallery.exe to measure (an older build, to compare);
# VORFLUX_BENCH_MOVES the number of moves. Uses a Wine prefix of its
# own (build/wine-bench) and an Xvfb of its own.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

"$top/scripts/setup" >/dev/null
configure_and_build win --target vorflux vorflux_page_gallery vorflux_imgui_minimal vorflux_frame_bench >/dev/null
win=$build_root/win
progs=${VORFLUX_BENCH_DIR:-$win}
exe=$progs/vorflux.exe
minimal=$win/vorflux_imgui_minimal.exe
moves=${VORFLUX_BENCH_MOVES:-300}
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(moves idle first frames)

export WINEPREFIX=$build_root/wine-bench
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "bench: creating prefix $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
xvfb_start 141 190 1280x1024x24
wineserver -p 2>/dev/null || true
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
tmp=$(mktemp -d)
started=
cleanup() {
  [ -n "$started" ] && kill "$started" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  display_stop
  rm -rf "$tmp"
}
trap cleanup EXIT

data=$tmp/data
mkdir -p "$data"
echo '{"first_run_done": true, "theme": "dark"}' >"$data/config.json"
export VORFLUX_DATA_DIR="Z:${data//\//\\}"

# start <exe> [args]: runs it in the background; `started` is its process
# (wine execs the program in place).
start() {
  (cd "$(dirname "$1")" && exec wine "$@" >"$tmp/out.txt" 2>/dev/null </dev/null) &
  started=$!
}
stop() {
  kill "$started" 2>/dev/null || true
  wait "$started" 2>/dev/null || true
  started=
  sleep 1
}
cpu_ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
wait_window() {  # <title>: the X window, once mapped
  local w i
  for i in $(seq 1 300); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  echo "bench: no window \"$1\"" >&2
  return 1
}

# moves_of <label> <exe> <title> <x> <y>: CPU per move over client (x, y).
moves_of() {
  local label=$1 prog=$2 title=$3 x=$4 y=$5 w ox oy a b i args=()
  start "$prog"
  w=$(wait_window "$title")
  eval "$(xdotool getwindowgeometry --shell "$w")"
  ox=$X oy=$Y
  xdotool mousemove $((ox + x)) $((oy + y))
  sleep 4  # settled: first frames, status cache, fonts
  for ((i = 0; i < moves; i++)); do
    args+=(mousemove $((ox + x + (i % 2) * 4)) $((oy + y + (i % 2))) sleep 0.04)
  done
  a=$(cpu_ticks "$started")
  xdotool "${args[@]}"
  sleep 1
  b=$(cpu_ticks "$started")
  awk -v l="$label" -v t=$((b - a)) -v hz="$hz" -v n="$moves" \
    'BEGIN { printf "moves %-22s cpu_per_move_ms=%.2f (%d ticks over %d moves)\n", l, t * 1000 / hz / n, t, n }'
  xdotool mousemove 0 0
  stop
}

# idle_of <label> <exe> <title> [shown|closed|tray]: closed is shown, then
# closed to the tray (taskkill's WM_CLOSE); tray is started with --tray.
idle_of() {
  local label=$1 prog=$2 title=$3 how=${4:-shown} a b
  if [ "$how" = tray ]; then
    start "$prog" --tray
  else
    start "$prog"
    wait_window "$title" >/dev/null
  fi
  [ "$how" = closed ] && wine taskkill /im "$(basename "$prog")" >/dev/null 2>&1
  sleep 4
  a=$(cpu_ticks "$started")
  sleep 10
  b=$(cpu_ticks "$started")
  echo "idle  $label cpu_ticks_over_10s=$((b - a))"
  stop
}

# first_of <label> <exe> <runs>: window mapped -> first SwapBuffers, in ms.
first_of() {
  local label=$1 prog=$2 runs=$3 i ms=()
  for ((i = 0; i < runs; i++)); do
    (cd "$(dirname "$prog")" && WINEDEBUG=+timestamp,+wgl,+x11drv exec wine "$prog" >/dev/null \
       2>"$tmp/trace.txt" </dev/null) &
    started=$!
    sleep 4
    stop
    # Another thread may map a window first (Wine's tray on a new prefix):
    # the first present is timed from the map of its own thread.
    ms+=("$(awk -F: '
      /trace:x11drv:map_window/ && !($2 in mapped) { mapped[$2] = $1 }
      /trace:wgl:glxdrv_wglSwapBuffers/ && ($2 in mapped) { printf "%.0f", ($1 - mapped[$2]) * 1000; exit }
    ' "$tmp/trace.txt")")
  done
  printf '%s\n' "${ms[@]}" | sort -n | awk -v l="$label" '
    { v[NR] = $1; all = all " " $1 }
    END { printf "first %-22s shown_to_first_present_ms median=%s (runs:%s)\n", l, v[int((NR + 1) / 2)], all }'
}

for part in "${parts[@]}"; do
  case $part in
    moves)
      moves_of vorflux "$exe" Vorflux 216 27
      moves_of imgui_minimal "$minimal" "Dear ImGui minimal" 200 10
      ;;
    idle)
      idle_of vorflux "$exe" Vorflux
      idle_of vorflux-closed "$exe" Vorflux closed
      idle_of vorflux-tray "$exe" Vorflux tray
      idle_of imgui_minimal "$minimal" "Dear ImGui minimal"
      ;;
    first)
      first_of vorflux "$exe" 9
      first_of imgui_minimal "$minimal" 9
      ;;
    frames)
      for only in "" home-running; do
        (cd "$progs" && wine ./vorflux_page_gallery.exe --bench ${only:+--only=$only} 2>/dev/null </dev/null) |
          tr -d '\r' | grep -E '^(frame_median_ms|frame_ms|idle_frames)=' |
          sed "s/^/window ${only:-all-settings} /"
      done
      (cd "$win" && wine ./vorflux_frame_bench.exe 2>/dev/null </dev/null) | tr -d '\r' | sed 's/^/headless /'
      ;;
    *) echo "bench: unknown part $part" >&2; exit 2 ;;
  esac
done
