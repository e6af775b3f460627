# Shared by scripts/test and scripts/run: build folders, Wine prefix, Xvfb.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${VORFLUX_BUILD_DIR:-$top/build}
jobs=${VORFLUX_JOBS:-$(nproc)}

configure_and_build() {  # <host|host-san|win>
  local kind=$1 dir=$build_root/$1
  local args=(-S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release)
  [ "$kind" = win ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake")
  [ "$kind" = host-san ] && args+=(-DVORFLUX_SANITIZE=ON)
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
# points at it and xvfb_pid is its process. A server that ends or has not
# opened its socket within five seconds is stopped and the next display
# tried (another build may have taken it meanwhile). Fails, with a message,
# when no server came up.
xvfb_start() {  # <first> <last> <screen size>
  local n i
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$3" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for i in $(seq 1 50); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
  echo "Xvfb: no server came up on displays :$1 to :$2" >&2
  return 1
}

display_start() {  # gives the Windows programs a display when there is none
  if [ -n "${DISPLAY:-}" ] && [ -z "${VORFLUX_FORCE_XVFB:-}" ]; then return; fi
  xvfb_start 91 140 1280x1024x24
}

display_stop() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}
