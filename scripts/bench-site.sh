#!/usr/bin/env bash
# Site figures, against simulated units on loopback (one velsim process per site):
#  1. inventory of 200 units: wall time of `velctl inventory` beside a baseline that fetches
#     the same two pages of each unit with `curl --anyauth`, 32 at a time (xargs -P 32);
#     runs interleaved, medians and their ratio;
#  2. peak memory (maximum resident set) of inventory for 20 and for 200 units, beside the
#     size of the table it printed;
#  3. plan over 200 units, a tenth of them faulty (velsim --fault): wall time of a dry run
#     and of the real write; every row's result checked against its unit's fault, and the
#     posts in velsim's post log counted (each written unit exactly once, no other);
#  4. a /24 sweep with 10 units answering and the rest refusing: wall time;
#  5. plan over the 200 clean units where 190 rows change nothing, beside a plan of the 10
#     changed rows alone: wall time and posts of each (want 10 each).
#
#   scripts/bench-site.sh [BUILD_DIR]        (default: build)
#   Environment: RUNS (5 of each for 1), VELCTL and VELSIM (default BUILD_DIR/bin/...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
velctl=${VELCTL:-$build/bin/velctl}
velsim=${VELSIM:-$build/bin/velsim}
source "$root/scripts/common.sh"
# Loopback blocks of its own (tests/loopback-addresses.txt).
clean=127.15.1 faulty=127.15.2 sweep=127.15.3

for tool in "$velctl" "$velsim" "$(command -v curl || echo curl)" /usr/bin/time; do
    [[ -x $tool ]] || { echo "bench-site: $tool is not there" >&2; exit 2; }
done

work=$(mktemp -d)
sim_pids=()
cleanup() {
    for pid in "${sim_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

password=bench$RANDOM$RANDOM
(umask 077 && printf "%s\n" "$password" >"$work/password")
cat >"$work/curl.conf" <<CONF
anyauth
user = ":$password"
silent
fail
noproxy = "*"
CONF

# start_site NAME ARGS...: one velsim process, waited for until it is ready.
start_site() {
    local name=$1
    shift
    start_velsim "$work/$name.log" "$velsim" --kind terminal --password-file "$work/password" \
        --post-log "$work/$name.posts" --timeout 1200 "$@" ||
        { echo "bench-site: velsim $name did not start" >&2; exit 1; }
    sim_pids+=("$VELSIM_PID")
}
addresses() { for ((h = 1; h <= $2; h++)); do printf -- '--address\n%s.%d\n' "$1" "$h"; done; }

mapfile -t args < <(addresses $clean 200)
start_site clean "${args[@]}"

# A tenth of the faulty site misbehaves, four units of each kind of fault.
declare -A fault_of
faults=(refuse always401 silent post500 slow)
mapfile -t args < <(addresses $faulty 200)
for ((k = 0; k < 20; k++)); do
    host=$((k * 10 + 5))
    fault_of[$host]=${faults[$((k % 5))]}
    args+=(--fault "$faulty.$host=${fault_of[$host]}")
done
start_site faulty "${args[@]}"

mapfile -t args < <(addresses $sweep 10)
start_site sweep "${args[@]}"

velctl_run() { "$velctl" --password-file "$work/password" "$@"; }
inventory_200() { velctl_run inventory "$clean.1-$clean.200"; }
curl_200() {
    for ((h = 1; h <= 200; h++)); do echo "$clean.$h"; done |
        xargs -P 32 -I{} curl -K "$work/curl.conf" http://{}:65480/uiadvanced.html http://{}:65480/status
}

# Both must really read the units before they are timed.
rows=$(inventory_200 | tail -n +2 | grep -c ',0,,.*,VELTN,' || true)
[[ $rows -eq 200 ]] || { echo "bench-site: inventory read $rows of 200 units" >&2; exit 1; }
[[ $(curl_200 | grep -c 'ID 6') -eq 200 ]] || { echo "bench-site: curl did not read 200 status pages" >&2; exit 1; }

ms_of() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null || true
    local end=$EPOCHREALTIME
    echo $(((${end/[.,]/} - ${start/[.,]/}) / 1000))
}

inventory_ms=() curl_ms=()
for ((i = 0; i < runs; i++)); do
    inventory_ms+=("$(ms_of inventory_200)")
    curl_ms+=("$(ms_of curl_200)")
done
inv=$(printf '%s\n' "${inventory_ms[@]}" | median)
base=$(printf '%s\n' "${curl_ms[@]}" | median)
echo "inventory, 200 units: median ${inv} ms over $runs runs (${inventory_ms[*]})"
echo "curl --anyauth baseline, xargs -P 32: median ${base} ms (${curl_ms[*]})"
awk -v a="$inv" -v b="$base" 'BEGIN {printf "inventory / baseline: %.2fx (goal at most 1.0x)\n", a / b}'

peak_kib() { /usr/bin/time -f '%M' "$@" 2>&1 >"$work/table.csv" | tail -1; }
# Memory follows the readings under way (--jobs, and 20 units start only 20 workers), so the
# 200 units are also measured with the 20 workers the 20 units had.
for n in 20 200; do
    kib=$(peak_kib "$velctl" --password-file "$work/password" inventory "$clean.1-$clean.$n")
    echo "inventory peak memory, $n units: ${kib} KiB (table $(($(wc -c <"$work/table.csv") / 1024)) KiB)"
done
kib=$(peak_kib "$velctl" --password-file "$work/password" inventory --jobs 20 "$clean.1-$clean.200")
echo "inventory peak memory, 200 units, --jobs 20: ${kib} KiB"

# The plan: a new name for every unit, so each post in the log tells its unit.
plan=$work/plan.csv
{
    echo "address,DHCPNameEdit,VolumeEdit"
    for ((h = 1; h <= 200; h++)); do echo "$faulty.$h,unit-$h,$((h % 100))"; done
} >"$plan"
echo "plan, 200 units with 20 faulty, dry run: $(ms_of velctl_run plan --dry-run "$plan") ms"
[[ ! -s $work/faulty.posts ]] || { echo "bench-site: the dry run posted" >&2; exit 1; }
start=$EPOCHREALTIME
velctl_run plan "$plan" >"$work/outcome.csv" || true
end=$EPOCHREALTIME
echo "plan, 200 units with 20 faulty, real write: $(((${end/[.,]/} - ${start/[.,]/}) / 1000)) ms"

# Every row against its unit's fault, and every post against the rows that wrote.
wrong=0
while IFS= read -r line; do
    # address and result hold no comma; verified is the last field; a message may be quoted.
    line=${line%$'\r'}
    address=${line%%,*} rest=${line#*,}
    result=${rest%%,*} verified=${line##*,}
    host=${address##*.}
    case ${fault_of[$host]:-} in
    refuse) want="2,-" ;;
    always401) want="1,-" ;;
    silent) want="4,-" ;;
    post500) want="0,no" ;;
    *) want="0,yes" ;;
    esac
    [[ "$result,$verified" == "$want" ]] || { echo "bench-site: row $line (want $want)" >&2; wrong=$((wrong + 1)); }
done < <(tail -n +2 "$work/outcome.csv")
posts=$(wc -l <"$work/faulty.posts")
twice=$(grep -o 'S98=unit-[0-9]*&' "$work/faulty.posts" | sort | uniq -d | wc -l)
echo "plan rows with a wrong result: $wrong of 200; posts logged: $posts (want 188: 200 less 4 refusing, 4 answering 401, 4 silent); units posted to twice: $twice"

sweep_ms=$(ms_of velctl_run inventory "$sweep.0/24")
found=$(velctl_run inventory "$sweep.0/24" | tail -n +2 | wc -l)
echo "/24 sweep, 10 units answering, 244 refusing: ${sweep_ms} ms, $found rows"

# A plan that keeps 190 units as they are and renames 10, beside the 10 rows alone.
name=$(velctl_run read "$clean.1" | sed -n 's/^S98=//p')
plan_rows() { # FIRST LAST NEW-NAME-PREFIX: rows renaming units FIRST..LAST, the others kept
    echo "address,DHCPNameEdit"
    for ((h = $1; h <= $2; h++)); do
        if ((h % 20 == 0)); then echo "$clean.$h,$3-$h"; else echo "$clean.$h,$name"; fi
    done
}
plan_rows 1 200 first >"$work/plan-190-unchanged.csv"
{ echo "address,DHCPNameEdit"; for ((h = 20; h <= 200; h += 20)); do echo "$clean.$h,second-$h"; done; } >"$work/plan-10.csv"
before=$(wc -l <"$work/clean.posts")
ms_190=$(ms_of velctl_run plan "$work/plan-190-unchanged.csv")
middle=$(wc -l <"$work/clean.posts")
ms_10=$(ms_of velctl_run plan "$work/plan-10.csv")
after=$(wc -l <"$work/clean.posts")
echo "plan, 200 rows of which 190 change nothing: ${ms_190} ms, $((middle - before)) posts (want 10)"
echo "plan, the 10 changed rows alone: ${ms_10} ms, $((after - middle)) posts (want 10)"
