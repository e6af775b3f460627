# Shared by scripts/test and scripts/run: build folders, Wine prefix, Xvfb.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${VORFLUX_BUILD_DIR:-$top/build}
jobs=${VORFLUX_JOBS:-$(nproc)}

configure_and_build() {  # <host|win>
  local kind=$1 dir=$build_root/$1
  local args=(-S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release)
  [ "$kind" = win ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake")
  if [ ! -f "$dir/build.ninja" ]; then cmake "${args[@]}" >/dev/null; fi
  cmake --build "$dir" -j "$jobs" "${@:2}"
}

export WINEDEBUG=-all
# No Mono or Gecko prompts, and a crash must not hang in the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64

wine_start() {
  export WINEPREFIX=$build_root/wine
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p 2>/dev/null || true
  # Start Wine's own services now, away from the pipes of the runs that
  # follow: they outlive each run and would hold its output open.
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}

xvfb_pid=
# An Xvfb of our own on the first free display of <first>..<last>; DISPLAY
# points at it and xvfb_pid is its process. Fails when every display is taken.
xvfb_start() {  # <first> <last> <screen size>
  local n i
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$3" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && return 0
      sleep 0.1
    done
    return 0
  done
  return 1
}

display_start() {  # gives the Windows programs a display when there is none
  if [ -n "${DISPLAY:-}" ] && [ -z "${VORFLUX_FORCE_XVFB:-}" ]; then return; fi
  xvfb_start 91 140 1280x1024x24 && return
  echo "no free X display for Xvfb" >&2
  return 1
}

display_stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}
