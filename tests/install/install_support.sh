# shellcheck shell=bash
# Sourced by the install tests, once they have set build (the build tree): a work folder of the
# test's own (removed at exit, with every process the test started), a clean environment for the
# installed programs, and the check that an installed ixor-control connects to the simulated
# switcher with the installed API library.
work=$(mktemp -d "${TMPDIR:-/tmp}/ixor-install-test.XXXXXX")
work=$(cd "$work" && pwd -P)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A clean environment: no IXOR_* variable, a home and temporary folder of the test's own (so the
# single-instance keys meet no other run), Qt offscreen.
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run" "$work/tmp"
chmod 700 "$work/run"
clean_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/config"
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
  QT_QPA_PLATFORM=offscreen LANG=C.UTF-8)

# The objects a run's loader brought in, from its LD_DEBUG=libs record ("calling init: PATH").
loaded() {
  sed -n 's/^ *[0-9]*:\tcalling init: \(.*\)$/\1/p' "$1" | while read -r f; do realpath -m "$f"; done | sort -u
}
# check_loads LOG WHAT FILE...: the run loaded each FILE and nothing of the build tree ($build).
check_loads() {
  local log=$1 what=$2
  shift 2
  local files
  files=$(loaded "$log")
  for wanted in "$@"; do
    grep -qxF "$wanted" <<<"$files" || fail "$what did not load $wanted; it loaded:"$'\n'"$files"
  done
  if grep -F "$build/" <<<"$files"; then
    fail "$what loaded files of the build tree"
  fi
}

# Waits until a line matching the pattern is in the file, while the process runs.
wait_line() {
  local file=$1 pattern=$2 pid=$3 seconds=$4
  local deadline=$((SECONDS + seconds))
  until grep -qE "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# check_installed_control PREFIX SIM_SWITCHER: PREFIX/bin/ixor-control connects to the simulated
# switcher, loading PREFIX's API library.
check_installed_control() {
  local prefix=$1 sim_switcher=$2
  "$sim_switcher" --port 0 --report-sessions >"$work/sim.log" 2>&1 &
  local sim_pid=$!
  pids+=("$sim_pid")
  wait_line "$work/sim.log" 'listening on' "$sim_pid" 30 || fail "the simulator did not start: $(cat "$work/sim.log")"
  local port
  port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$work/sim.log")
  # The language is chosen already, so the program connects at once.
  mkdir -p "$work/config/Corvane Design"
  printf '[General]\ntranslationLanguage=en\n' >"$work/config/Corvane Design/IXOR Software Control.conf"
  "${clean_env[@]}" LD_DEBUG=libs "$prefix/bin/ixor-control" --address "127.0.0.1:$port" >"$work/control.log" 2>&1 &
  local control_pid=$!
  pids+=("$control_pid")
  wait_line "$work/sim.log" 'session connected' "$control_pid" 60 ||
    fail "the installed ixor-control did not connect: $(grep -v '^ *[0-9]*:' "$work/control.log" | tail -20)"
  kill -TERM "$control_pid"
  wait "$control_pid" || true
  check_loads "$work/control.log" ixor-control "$prefix/lib/ixor/libVynSwitcherAPI.so"
}
