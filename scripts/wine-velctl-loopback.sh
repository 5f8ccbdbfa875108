#!/usr/bin/env bash
# velctl.exe under Wine through the native velctl suites: the same checks (every value read,
# the exit codes, the exact post body) against native velsim units on 127.0.86.x/127.0.88.x.
# Expects the Wine session of windows-cross.sh (WINEPREFIX ... exported, wineserver running).
#   wine-velctl-loopback.sh BUILD_MINGW
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
native=build/bin

# The native suites and velsim, from the debug build of the Linux suites.
cmake --preset debug >/dev/null
cmake --build --preset debug --target velctl_read_tests velctl_apply_tests velsim

# Windows ends its lines with CR LF; the suites compare Unix lines.
wrapper=$build/velctl-under-wine
cat >"$wrapper" <<WRAP
#!/usr/bin/env bash
set -o pipefail
wine "$build/bin/velctl.exe" "\$@" 2> >(tr -d '\\r' >&2) | tr -d '\\r'
WRAP
chmod +x "$wrapper"

export VEL_VELCTL_UNDER_TEST=$wrapper
"$native"/velctl_read_tests
"$native"/velctl_apply_tests
