#!/usr/bin/env bash
# The release figures, measured side by side in one run (release build, offscreen platform):
#   start-up   process start to main window shown, velconfig beside a bare Qt Widgets window
#   memory     resident memory after a connect, beside the bare window
#   busy       longest time the GUI thread is busy during a connect, a 1000-unit search, and
#              the site window's search and read of those 1000 units
# The connect talks to a simulated unit on 127.0.90.1; the search runs only inside a private
# lab network (needs root) and is skipped otherwise.
#   steps      where the start-up's processor time goes (bench/startup_steps.cpp)
#   scripts/measure-figures.sh [RUNS]   (default 30 start-up runs per program)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-30}
bin=$root/build-release/bin
source "$root/scripts/common.sh"
export QT_QPA_PLATFORM=offscreen

cmake --preset release >/dev/null
cmake --build --preset release --target velconfig_startup minimal_qt_startup minimal_qt_app \
    startup_steps gui_probe velsim >/dev/null

work=$(mktemp -d)
sim=
cleanup() {
    [[ -n $sim ]] && kill "$sim" 2>/dev/null || true
    LAB_PREFIX=vfig LAB_STATE_DIR=$work "$root/tests/lab/netns-lab" down >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" # the window writes its side file into the working directory

elapsed_ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(((t1 - t0) / 1000)) | awk '{ print $1 / 1000 }'; }

# Start-up, interleaved so that both programs meet the same machine load.
: >velconfig.ms
: >minimal.ms
for ((i = 0; i < runs; i++)); do
    elapsed_ms "$bin/velconfig_startup" >>velconfig.ms
    elapsed_ms "$bin/minimal_qt_startup" >>minimal.ms
done
v=$(median <velconfig.ms)
m=$(median <minimal.ms)
echo "start-up  velconfig ${v} ms, bare Qt window ${m} ms, ratio $(awk "BEGIN { printf \"%.2f\", $v / $m }") (goal <= 1.2; median of $runs)"
for ((i = 0; i < 10; i++)); do "$bin/startup_steps" 2>/dev/null; done |
    awk '{ sum[$1] += $2; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
         END { printf "steps    "; for (i = 1; i <= n; i++) printf " %s %.2f", order[i], sum[order[i]] / 10; print " (GUI thread processor ms, mean of 10)" }'

# Memory and the connect's busy time against a simulated terminal unit.
printf 'figures1\n' >password
start_velsim velsim.log "$bin/velsim" --address 127.0.90.1 --kind terminal \
    --password-file password --timeout 120
sim=$VELSIM_PID
probe=$("$bin/gui_probe" connect 127.0.90.1 password)
bare=$("$bin/minimal_qt_app" --rss)
rss=$(awk '/rss_kib/ { print $2 }' <<<"$probe")
bare_rss=$(awk '/rss_kib/ { print $2 }' <<<"$bare")
echo "memory    velconfig after a connect ${rss} KiB, bare Qt window ${bare_rss} KiB, ratio $(awk "BEGIN { printf \"%.2f\", $rss / $bare_rss }") (goal <= 1.3)"
echo "busy      connect: longest GUI event $(awk '/connect_busy_ms/ { print $2 }' <<<"$probe") ms (goal < 16)"

# The search of 1000 units, inside a private lab network only.
if ((EUID == 0)); then
    lab() { LAB_PREFIX=vfig LAB_STATE_DIR=$work "$root/tests/lab/netns-lab" "$@"; }
    lab up 1000 --one-ns >/dev/null
    # The simulator stands for a thousand units elsewhere on the network: at the lowest
    # priority it takes no processor time the program under test would have had.
    start_velsim units.log ip netns exec vfig-u nice -n 19 "$bin/velsim" --all-addresses \
        --password-file password --discovery ucast --timeout 120
    kill "$sim" 2>/dev/null || true
    sim=$VELSIM_PID
    search=$(ip netns exec vfig-a "$bin/gui_probe" search)
    echo "busy      search of 1000 units: longest GUI event $(awk '/search_busy_ms/ { print $2 }' <<<"$search") ms (goal < 16), $(awk '/units_listed/ { print $2 }' <<<"$search") listed"
    site=$(ip netns exec vfig-a "$bin/gui_probe" site password)
    echo "busy      site window, 1000 units searched and read: longest GUI event $(awk '/site_busy_ms/ { print $2 }' <<<"$site") ms (goal < 16), $(awk '/site_rows/ { print $2 }' <<<"$site") rows"
else
    echo "busy      search of 1000 units: skipped (needs root for the private lab network)"
fi
