# Shared by the Windows build and its tests: what they install, and a quiet Wine of their own.
# Source it; it defines WINDOWS_BUILD_PACKAGES, wine_start and wine_stop.

WINDOWS_BUILD_PACKAGES=(cmake make python3 dpkg-dev g++-mingw-w64-x86-64-posix
    libz-mingw-w64-dev wine wine64 icoutils)

# wine_start PREFIX DISPLAY: a Wine prefix of our own (made on first use) with its server
# kept running until wine_stop. The server and Wine's helper processes get /dev/null for
# their output: they outlive the program that started them, and would otherwise keep the
# caller's pipes open. DISPLAY empty means none.
wine_start() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
    if [ -n "$2" ]; then export DISPLAY="$2"; else unset DISPLAY; fi
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_stop() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
