# Shared by the scripts (source it): starting a simulated unit, and the median of figures.

# start_velsim LOG COMMAND...: runs COMMAND (velsim, also behind "ip netns exec NS") in the
# background with its output in LOG, and waits at most 60 s until it says "velsim: ready".
# Sets VELSIM_PID. Fails, showing LOG, when velsim ends or is not ready in time.
start_velsim() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    VELSIM_PID=$!
    local i
    for ((i = 0; i < 600; i++)); do
        grep -q '^velsim: ready$' "$log" && return 0
        kill -0 "$VELSIM_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "velsim did not get ready ($*):" >&2
    cat "$log" >&2
    return 1
}

# median: the median of the numbers on stdin, one a line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
