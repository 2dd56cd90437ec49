#!/usr/bin/env bash
# `cmake --install` of the built tree into a temporary prefix (nothing is built), then each
# deliverable from the install alone, with an environment that names no folder of the build tree:
# the installed ixor-control connects to the simulated switcher, the installed ixor-setup loads its
# three plug-ins, and the installed export plug-in stores a still through the export host. The
# dynamic loader's record (LD_DEBUG=libs) shows which API library and plug-ins each one loaded:
# the installed ones, and no file of the build tree.
#   test_install.sh BUILD_DIR CMAKE SIM_SWITCHER EXPORT_HOST
set -euo pipefail
build=$(cd "$1" && pwd -P)
cmake=$2
sim_switcher=$3
export_host=$4

. "$(dirname "$0")/install_support.sh"

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install"
}

plugin="$prefix/lib/ixor/export-plugin/IXOR Switcher Media Pool.so"
for f in bin/ixor-control bin/ixor-setup lib/ixor/libVynSwitcherAPI.so share/ixor/setup/settings.ini \
  lib/ixor/setup-plugins/FerryLinkSetup/libFerryLinkSetup.so \
  lib/ixor/setup-plugins/FerryLinkSetup/Resources/data-5301.bin \
  lib/ixor/setup-plugins/IxorSetupKavoPlugin/libIxorSetupKavoPlugin.so \
  lib/ixor/setup-plugins/IxorSetupKavoPlugin/Resources/Manuals \
  lib/ixor/setup-plugins/IxorSetupLegacyPlugin/libIxorSetupLegacyPlugin.so \
  lib/ixor/setup-plugins/IxorSetupLegacyPlugin/Resources/data-6311.bin; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ -f "$plugin" ] || fail "not installed: the export plug-in"
[ -d "$prefix/share/ixor/resources" ] || fail "not installed: share/ixor/resources"
[ -d "$prefix/share/ixor/translations" ] || fail "not installed: share/ixor/translations"
if [ -f "$build/resources/fonts.bin" ]; then
  cmp -s "$build/resources/fonts.bin" "$prefix/share/ixor/resources/fonts.bin" || fail "fonts.bin differs"
fi
# Nothing installed names the build tree as a search path.
for f in "$prefix"/bin/* "$prefix"/lib/ixor/*.so "$plugin" "$prefix"/lib/ixor/setup-plugins/*/*.so; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$f keeps a run path into the build tree"
  fi
done

check_installed_control "$prefix" "$sim_switcher"

# --- ixor-setup and its three plug-ins -----------------------------------------------------------
"${clean_env[@]}" LD_DEBUG=libs "$prefix/bin/ixor-setup" >"$work/setup.log" 2>&1 &
setup_pid=$!
pids+=("$setup_pid")
deadline=$((SECONDS + 60))
until [ "$(grep -c '^Loaded plug-in ' "$work/setup.log" 2>/dev/null)" -ge 3 ]; do
  kill -0 "$setup_pid" 2>/dev/null && [ $SECONDS -lt $deadline ] ||
    fail "the installed ixor-setup did not load three plug-ins: $(grep -v '^ *[0-9]*:' "$work/setup.log" | tail -20)"
  sleep 0.2
done
kill -TERM "$setup_pid"
wait "$setup_pid" || true
for p in FerryLinkSetup IxorSetupKavoPlugin IxorSetupLegacyPlugin; do
  grep -qxF "Loaded plug-in $prefix/lib/ixor/setup-plugins/$p/lib$p.so" "$work/setup.log" || fail "$p was not loaded from the install"
done
check_loads "$work/setup.log" ixor-setup "$prefix/lib/ixor/setup-plugins/FerryLinkSetup/libFerryLinkSetup.so"

# --- the export plug-in through the export host ------------------------------------------------------
# The studio switcher has still slots and media players; the plug-in stores a still in slot 2
# and loads it into media player 1. The plug-in takes an address without a port: the switcher
# listens on port 9910 of a loopback address no other run holds.
address=
for n in $(seq $((RANDOM % 200 + 2)) 254) $(seq 2 254); do
  "$sim_switcher" --port 9910 --bind "127.0.143.$n" --topology studio >"$work/sim2.log" 2>&1 &
  sim2_pid=$!
  if wait_line "$work/sim2.log" 'listening on' "$sim2_pid" 30; then
    pids+=("$sim2_pid")
    address=127.0.143.$n
    break
  fi
  wait "$sim2_pid" 2>/dev/null || true
done
[ -n "$address" ] || fail "the studio simulator did not start"
status=0
"${clean_env[@]}" LD_DEBUG=libs timeout 120 "$export_host" --plugin "$plugin" --address "$address" \
  --document rgb8 --size 320x180 --slot 2 --mode 1 --export >"$work/export.out" 2>"$work/export.log" || status=$?
[ "$status" -eq 0 ] || fail "the export through the installed plug-in failed ($status): $(cat "$work/export.out") $(grep -v '^ *[0-9]*:' "$work/export.log" | tail -20)"
check_loads "$work/export.log" "the export plug-in" "$plugin" "$prefix/lib/ixor/libVynSwitcherAPI.so"
echo "installed into $prefix: ixor-control connected, ixor-setup loaded its three plug-ins, the export plug-in stored a still"
