#!/usr/bin/env bash
# `cmake --install` of a tree as scripts/run leaves it, built only for the target
# ixor-run-programs. The built tree stands in for it: a copy of its install scripts and of the files
# they install, less every file Ninja builds that ixor-run-programs does not need. That install
# ends with status 0; it installs the files the same copy's whole install gives, less those it names
# as not built, with the command that builds them; and its ixor-control connects to the simulated
# switcher with its API library.
#   test_install_run_only.sh BUILD_DIR CMAKE NINJA SIM_SWITCHER
set -euo pipefail
build=$(cd "$1" && pwd -P)
cmake=$2
ninja=$3
sim_switcher=$4

. "$(dirname "$0")/install_support.sh"

# Every file Ninja builds in the tree, and those in the dependency graph of the run's targets.
"$ninja" -C "$build" -t targets all >"$work/targets" || fail "ninja -t targets ended with status $?"
"$ninja" -C "$build" -t graph ixor-run-programs >"$work/graph" || fail "ninja -t graph ixor-run-programs ended with status $?"
sed -n 's/^\(.*\): [^ ]*$/\1/p' "$work/targets" | sed "s|^$build/||" | sort -u >"$work/outputs"
sed -n 's/^"[^"]*" \[label="\(.*\)"\]$/\1/p' "$work/graph" | sed "s|^$build/||" | sort -u >"$work/needed"
grep -qxF control/ixor-control "$work/needed" || fail "ixor-run-programs does not build control/ixor-control"
comm -23 "$work/outputs" "$work/needed" >"$work/unbuilt"

# copy_tree TREE UNBUILT: the tree's install scripts, pointing at TREE, and the files they install
# except those listed in UNBUILT (paths in the build tree). A folder they install is left out whole
# when every file Ninja builds in it is unbuilt (a step the run does not take wrote it).
copy_tree() {
  local tree=$1 unbuilt=$2 f rel
  while read -r f; do
    mkdir -p "$tree/$(dirname "$f")"
    # OLD_RPATH is the run path the built files hold: it keeps naming the build tree.
    sed "/OLD_RPATH/!s|$build/|$tree/|g" "$build/$f" >"$tree/$f"
  done < <(cd "$build" && find . -name cmake_install.cmake)
  find "$tree" -name cmake_install.cmake -exec grep -hv '^ *include(' {} + | grep -oE "\"$tree/[^\"]*\"" |
    sed "s|^\"$tree/||; s|/*\"$||" | sort -u | while read -r rel; do
    if [ -d "$build/$rel" ]; then
      (cd "$build" && find "$rel" -type f | sort) >"$work/folder"
      [ -s "$work/folder" ] || mkdir -p "$tree/$rel"
      comm -12 "$work/folder" "$work/outputs" >"$work/folder-built"
      if [ ! -s "$work/folder-built" ] || comm -23 "$work/folder-built" "$unbuilt" | grep -q .; then
        cat "$work/folder"
      fi
    elif [ -f "$build/$rel" ]; then
      echo "$rel"
    fi
  done | sort -u | comm -23 - "$unbuilt" | while read -r rel; do
    mkdir -p "$tree/$(dirname "$rel")"
    ln "$build/$rel" "$tree/$rel" 2>/dev/null || cp -p "$build/$rel" "$tree/$rel"
  done
}
copy_tree "$work/whole" /dev/null
copy_tree "$work/run-only" "$work/unbuilt"

"$cmake" --install "$work/whole" --prefix "$work/whole-prefix" >"$work/whole.log" 2>&1 ||
  fail "cmake --install of the whole tree's copy: $(cat "$work/whole.log")"
! grep -q 'Not installed' "$work/whole.log" || fail "the whole tree's install left something out: $(cat "$work/whole.log")"
prefix=$work/prefix
status=0
"$cmake" --install "$work/run-only" --prefix "$prefix" >"$work/install.log" 2>"$work/install.err" || status=$?
[ "$status" -eq 0 ] || fail "cmake --install of the run's tree ended with status $status: $(cat "$work/install.log" "$work/install.err")"

files() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }
files "$work/whole-prefix" >"$work/whole.files"
files "$prefix" >"$work/run.files"
for f in bin/ixor-control lib/ixor/libVynSwitcherAPI.so; do
  grep -qxF "$f" "$work/run.files" || fail "not installed: $f"
done
comm -13 "$work/whole.files" "$work/run.files" | grep . && fail "installed, though the whole tree's install has none of them"
while read -r f; do
  cmp -s "$work/whole-prefix/$f" "$prefix/$f" || fail "$f differs from the whole tree's install"
done <"$work/run.files"

# The note: "Not installed, ...:", a line "  PATH[, PATH]: what" for each deliverable left out, and
# the command that builds them.
sed -n '/^Not installed, as this tree has not built them:$/,/^To install them too/p' "$work/install.err" |
  sed -n 's/^  \([^:]*\): .*/\1/p' | tr ',' '\n' | sed 's/^ *//' >"$work/named"
left=$(comm -23 "$work/whole.files" "$work/run.files")
[ -n "$left" ] || fail "the run's targets build every deliverable: the install left nothing out to check"
[ -s "$work/named" ] || fail "the install left files out without naming them: $(cat "$work/install.err")"
while read -r f; do
  while read -r p; do
    case $p in */) [[ $f == "$p"* ]] && continue 2 ;; *) [ "$f" = "$p" ] && continue 2 ;; esac
  done <"$work/named"
  fail "$f was left out without being named: $(cat "$work/install.err")"
done <<<"$left"
while read -r p; do
  [ ! -e "$prefix/$p" ] || fail "named as not installed, but installed: $p"
done <"$work/named"
# The command names the tree the install scripts were made for.
targets=$(sed -nE "s#^  cmake --build ($build|$work/run-only) --target (.*)\$#\2#p" "$work/install.err")
[ -n "$targets" ] || fail "the note gives no command that builds what was left out: $(cat "$work/install.err")"
for t in $targets; do
  grep -qxF "$t: phony" "$work/targets" || fail "the note's command names $t, which is no target"
  ! grep -qxF "$t" "$work/needed" || fail "the note's command names $t, which the run's targets build"
done

check_installed_control "$prefix" "$sim_switcher"
echo "installed the run's tree into $prefix with status 0; left out and named: $(tr '\n' ' ' <"$work/named")"
