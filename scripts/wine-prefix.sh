# Sourced by the scripts that run Windows builds under wine:
#   use_wine_prefix BUILD_DIR
# makes BUILD_DIR/wineprefix the quiet 32-bit wine prefix of this shell and its children,
# creating it on first use. The CMake emulator of the win32 build uses the same folder.
use_wine_prefix() {
  export WINEDEBUG=-all
  export WINEPREFIX="$PWD/$1/wineprefix"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    printf '\n== %s\n' "creating the wine prefix in $WINEPREFIX (first run only)"
    WINEARCH=win32 wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
  fi
}
