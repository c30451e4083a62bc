# Sourced by the scripts: a Wine prefix of the project's own, 32-bit, with the ANSI code page
# 936, no debug noise, and no wait for a window manager when windows are hidden or destroyed.
: "${TAV_BUILD_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
export WINEPREFIX="${WINEPREFIX:-$TAV_BUILD_ROOT/wineprefix}"
export WINEARCH=win32
export WINEDEBUG=-all
export LC_ALL=zh_CN.GBK
export WINEDLLOVERRIDES="mscoree,mshtml="

tav_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.tav-ready" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.tav-ready"
  fi
}
