#!/usr/bin/env bash
# Load run of the room server with real game clients: a brawler-roomd on a free local port and
# N headless bots (rooms of four) fighting in "mabar", pinned round-robin to every core but the
# last, which is left to the server (not pinned unless --server-core C: on a machine that other
# work shares, a pinned server cannot move off a core a compiler took). Once the server's log
# shows every room full, it samples for a window:
#   the server's CPU share (utime+stime from /proc/PID/stat over the window, % of one core),
#   its resident memory (VmRSS each second: mean and max; VmHWM at the end),
#   each bot's CPU share (also written to bots.tsv), and each bot's game clock against the wall
#   clock when it is stopped (its own "stopped by signal 15 at T s" minus the time since it
#   started): about +1 s for a bot that kept pace, as its first second, before it connects,
#   runs unpaced; a bot that cannot keep pace falls behind by all it lost;
#   the datagrams the kernel dropped on the server's and the bots' sockets (full buffers), and
#   the most UDP memory the whole machine held (other programs' sockets count against the
#   same limit).
# The server runs at nice -10 where allowed, so other work on the machine does not starve it.
# Any error line (a bot's trace or stderr, the server's drops and refusals) fails the run.
#   bench/online/bots_load.sh [--bots N] [--window S] [--settle S] [--server-core C] [--dir DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."

bots=100
window=60
settle=10
server_core=""
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bots) bots="$2"; shift 2 ;;
    --window) window="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --server-core) server_core="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bots_load: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
for v in "$bots" "$window" "$settle"; do
  case "$v" in ''|*[!0-9]*) echo "bots_load: --bots, --window and --settle take whole numbers (got '$v')" >&2; exit 2 ;; esac
done
[ "$bots" -ge 1 ] && [ $((bots % 4)) -eq 0 ] || { echo "bots_load: --bots must be a positive multiple of 4 (got $bots)" >&2; exit 2; }
[ -x build/brawler ] && [ -x build/brawler-roomd ] || {
  cmake --preset default >/dev/null && cmake --build --preset default -j4 --target brawler brawler-roomd; }

cores=$(nproc)
spare=${server_core:-$((cores - 1))}
bot_cores=()
for c in $(seq 0 $((cores - 1))); do [ "$c" = "$spare" ] || bot_cores+=("$c"); done
[ ${#bot_cores[@]} -gt 0 ] || bot_cores=("$spare")
pin=()
[ -z "$server_core" ] || pin=(taskset -c "$server_core")
# On a machine other work crowds, a server of normal priority waits runnable behind compile
# jobs while its socket overflows: that measures the neighbours. It runs at nice -10 when this
# user may (root), else as it is; the bots keep the normal priority.
priority="normal priority"
if nice -n -10 true 2>/dev/null && [ "$(nice -n -10 nice)" -lt 0 ]; then
  pin=(nice -n -10 ${pin[@]+"${pin[@]}"})
  priority="nice -10"
fi
rooms=$((bots / 4))
dir="${dir:-$(mktemp -d /tmp/brawler-load.XXXXXX)}"
mkdir -p "$dir"
log="$dir/roomd.log"
hz=$(getconf CLK_TCK)

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

now() { date +%s.%N; }
# utime + stime in clock ticks, read past the ')' that ends the command name.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
kib() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
# What the server's log says about the rooms: "<rooms> <full> <members>", counted from its
# created / joined / left / dropped lines.
room_state() {
  awk '
    / room room-[0-9]+ created / { for (i = 1; i <= NF; i++) if ($i ~ /^room-/) made[$i] = 1 }
    / room room-[0-9]+: member / {
      r = $0; sub(/^.* room /, "", r); sub(/:.*/, "", r)
      if ($0 ~ / (joined|rejoined) \(/) n[r]++
      else if ($0 ~ / (left|dropped)/) n[r]--
    }
    END { rooms = 0; full = 0; members = 0
      for (r in made) { rooms++; members += n[r]; if (n[r] == 4) full++ }
      print rooms, full, members }' "$log"
}
# Datagrams the kernel dropped on each process's UDP sockets (a full receive buffer): "pid drops".
socket_drops() {
  ss -uampn 2>/dev/null | awk '
    /users:\(\(/ { match($0, /pid=[0-9]+/); pid = substr($0, RSTART + 4, RLENGTH - 4) }
    /skmem:/ { match($0, /,d[0-9]+\)/); if (pid != "") d[pid] += substr($0, RSTART + 2, RLENGTH - 3); pid = "" }
    END { for (p in d) print p, d[p] }'
}
drops_of() { awk -v p="$1" '$1 == p { print $2; found = 1 } END { if (!found) print 0 }' "$2"; }
wait_for() {  # wait_for SECONDS DESCRIPTION TEST...
  local limit=$1 what=$2; shift 2
  local deadline=$(( $(date +%s) + limit ))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "bots_load: timed out waiting for $what" >&2; tail -5 "$log" >&2; exit 1; }
    sleep 0.1
  done
}
rooms_made() { local n _x _y; read -r n _x _y < <(room_state); [ "$n" -ge "$1" ]; }
members_in() { local m _x _y; read -r _x _y m < <(room_state); [ "$m" -ge "$1" ]; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
${pin[@]+"${pin[@]}"} ./build/brawler-roomd --port 0 --max-rooms $((rooms + 16)) >"$log" 2>&1 &
server=$!
pids+=("$server")
wait_for 10 "the room server to listen" grep -q "listening on" "$log"
address="$(sed -n 's/.*listening on \([^,]*\),.*/\1/p' "$log" | head -1)"
address="127.0.0.1:${address##*:}"

# Rooms are filled one after the other: a bot that presses play while no room is open creates
# one, so the first bot of each room starts alone and the other three once it exists.
declare -a bot_pid bot_start
start_bot() {
  local i=$1 core=${bot_cores[$(( ($1 - 1) % ${#bot_cores[@]} ))]}
  mkdir -p "$dir/bot$i"
  bot_start[$i]=$(now)
  taskset -c "$core" ./build/brawler --headless --autopilot --quiet --scene Tavro-Launcher \
    --server "$address" --seconds 86400 --seed "$i" --profile "$dir/bot$i/profile.db" \
    --trace "$dir/bot$i/trace.jsonl" >"$dir/bot$i/summary.txt" 2>"$dir/bot$i/stderr.txt" &
  bot_pid[$i]=$!
  pids+=($!)
}
fill_started=$(now)
for r in $(seq 0 $((rooms - 1))); do
  start_bot $((r * 4 + 1))
  wait_for 60 "room $((r + 1)) to be created" rooms_made $((r + 1))
  for k in 2 3 4; do start_bot $((r * 4 + k)); done
  wait_for 60 "room $((r + 1)) to fill" members_in $(((r + 1) * 4))
done
fill_seconds=$(printf '%.0f' "$(echo "$(now) - $fill_started" | bc)")
sleep "$settle"

read -r rooms_seen full_seen members_seen < <(room_state)
lines_before=$(wc -l <"$log")
socket_drops >"$dir/drops0.txt"
t0=$(now)
s0=$(ticks "$server")
declare -a b0
for i in $(seq 1 "$bots"); do b0[$i]=$(ticks "${bot_pid[$i]}"); done
rss_sum=0 rss_max=0 samples=0 udp_max=0
udp_pressure=$(awk '{ print $2 }' /proc/sys/net/ipv4/udp_mem)
end=$(echo "$t0 + $window" | bc)
while [ "$(echo "$(now) < $end" | bc)" = 1 ]; do
  rss=$(kib "$server" VmRSS)
  rss_sum=$((rss_sum + rss)); samples=$((samples + 1))
  [ "$rss" -gt "$rss_max" ] && rss_max=$rss
  # Pages held by every UDP socket on the machine: past udp_mem's pressure mark the kernel
  # drops datagrams on all of them, ours too, whoever filled the buffers.
  udp=$(awk '$1 == "UDP:" { for (i = 1; i < NF; i++) if ($i == "mem") print $(i + 1) }' /proc/net/sockstat)
  [ "${udp:-0}" -gt "$udp_max" ] && udp_max=$udp
  sleep 1
done
t1=$(now)
s1=$(ticks "$server")
hwm=$(kib "$server" VmHWM)
socket_drops >"$dir/drops1.txt"
server_drops=$(($(drops_of "$server" "$dir/drops1.txt") - $(drops_of "$server" "$dir/drops0.txt")))
bot_drops=0
for i in $(seq 1 "$bots"); do
  bot_drops=$((bot_drops + $(drops_of "${bot_pid[$i]}" "$dir/drops1.txt") - $(drops_of "${bot_pid[$i]}" "$dir/drops0.txt")))
done
declare -a share
for i in $(seq 1 "$bots"); do
  share[$i]=$(echo "scale=4; ($(ticks "${bot_pid[$i]}") - ${b0[$i]}) * 100 / $hz / ($t1 - $t0)" | bc)
done
read -r rooms_after full_after members_after < <(room_state)
lines_after=$(wc -l <"$log")
window_log=$(sed -n "$((lines_before + 1)),${lines_after}p" "$log")

# Stop the bots as one closes a window; each says how far its game time got.
declare -a stopped_at
for i in $(seq 1 "$bots"); do stopped_at[$i]=$(now); kill -TERM "${bot_pid[$i]}" 2>/dev/null || true; done
for i in $(seq 1 "$bots"); do wait "${bot_pid[$i]}" 2>/dev/null || true; done
kill -TERM "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
pids=()

declare -a ahead
missing=0
for i in $(seq 1 "$bots"); do
  t=$(sed -n 's/.*stopped by signal 15 at \([0-9.]*\) s.*/\1/p' "$dir/bot$i/stderr.txt")
  if [ -z "$t" ]; then missing=$((missing + 1)); continue; fi
  ahead[$i]=$(echo "$t - (${stopped_at[$i]} - ${bot_start[$i]})" | bc)
done
trace_errors=$(cat "$dir"/bot*/trace.jsonl 2>/dev/null | grep -c '"error"' || true)
stderr_errors=$(cat "$dir"/bot*/stderr.txt | grep -vc 'stopped by signal 15 at' || true)
# Up to the end of the window: stopping the bots afterwards is not the server's fault.
server_errors=$(head -n "$lines_after" "$log" | grep -Eci 'dropped|refused|too slow|error|full \(' || true)

stats() {  # min median max of numbers on stdin
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) { print "- - -"; exit }
    printf "%.2f %.2f %.2f\n", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}
server_share=$(echo "scale=2; ($s1 - $s0) * 100 / $hz / ($t1 - $t0)" | bc)
read -r bmin bmed bmax < <(printf '%s\n' "${share[@]}" | stats)
bots_total=$(printf '%s\n' "${share[@]}" | awk '{ s += $1 } END { printf "%.1f", s / 100 }')
read -r lmin lmed lmax < <(printf '%s\n' "${ahead[@]}" | stats)
{
  printf 'bot\tcore\tcpu_percent\tgame_minus_wall_s\n'
  for i in $(seq 1 "$bots"); do
    printf '%s\t%s\t%.2f\t%s\n' "$i" "${bot_cores[$(((i - 1) % ${#bot_cores[@]}))]}" "${share[$i]}" "${ahead[$i]:--}"
  done
} >"$dir/bots.tsv"
mib() { echo "scale=1; $1 / 1024" | bc; }
rss_mean=$((rss_sum / (samples > 0 ? samples : 1)))
window_s=$(printf '%.0f' "$(echo "$t1 - $t0" | bc)")
errors=$((trace_errors + stderr_errors + server_errors + missing))
changed=0
[ "$rooms_seen $full_seen $members_seen" = "$rooms_after $full_after $members_after" ] || changed=1
[ -z "$window_log" ] || changed=1

echo "bots_load: $bots bots on cores ${bot_cores[0]}-${bot_cores[-1]}, server $([ -n "$server_core" ] && echo "on core $server_core" || echo "not pinned"), $priority, load average before $load_before (files: $dir)"
echo "rooms: $rooms_seen in the server's log, $full_seen of four ($members_seen members); filled in $fill_seconds s; after the window $rooms_after / $full_after / $members_after$([ $changed = 0 ] || echo ', CHANGED during the window')"
echo "server over ${window_s} s: CPU $server_share % of one core; VmRSS mean $(mib $rss_mean) MiB, max $(mib $rss_max) MiB; VmHWM $(mib "$hwm") MiB"
echo "bots: CPU min / median / max $bmin / $bmed / $bmax % of one core each ($bots_total cores in all); game clock minus wall clock when stopped: $lmin / $lmed / $lmax s (per bot: $dir/bots.tsv)"
echo "datagrams dropped by full receive buffers over the window: server $server_drops, bots $bot_drops in all; UDP memory of the whole machine at most $udp_max pages (pressure from $udp_pressure)"
echo "errors: $errors (bot traces $trace_errors, bot stderr $stderr_errors, server log $server_errors, bots that did not report their time $missing)"
[ "$server_errors" = 0 ] || head -n "$lines_after" "$log" | grep -Ei 'dropped|refused|too slow|error|full \(' | head -5
ok=1
[ "$full_seen" = "$rooms" ] && [ "$rooms_seen" = "$rooms" ] && [ $changed = 0 ] && [ $errors = 0 ] || ok=0
echo "README: $rooms rooms × 4 bots ($bots, pinned over ${#bot_cores[@]} cores; server $priority): server CPU $server_share % of one core, VmRSS $(mib $rss_max) MiB (VmHWM $(mib "$hwm") MiB); bots $bmed % each (max $bmax %), game clock $lmin to $lmax s off the wall clock$([ $ok = 1 ] && echo '' || echo '; FAILED')"
[ $ok = 1 ]
