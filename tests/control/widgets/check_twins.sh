#!/bin/sh
# check_twins.sh IDENTIFY LIST DIR: every listed image has its logical size; every twin is twice it.
# One identify run reads the sizes of every image in the folder.
identify=$1 list=$2 dir=$3
[ -f "$list" ] || { echo "no image list at $list"; exit 1; }
sizes=$(mktemp) || exit 1
trap 'rm -f "$sizes"' EXIT
# "name.png width height" for every image; a file identify cannot read is missing from the list.
(cd "$dir" && "$identify" -format '%f %w %h\n' ./*.png) >"$sizes" 2>/dev/null
size_of() { awk -v f="$1" '$1 == f { print $2, $3; found = 1; exit } END { if (!found) exit 1 }' "$sizes"; }
bad=0 count=0
while read -r name w h kind; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    got=$(size_of "$name.png") || { echo "$name.png unreadable"; bad=1; continue; }
    [ "$got" = "$w $h" ] || { echo "$name.png is $got, want $w $h"; bad=1; }
    if [ "$kind" = twin ]; then
        got2=$(size_of "$name@2x.png") || { echo "$name@2x.png unreadable"; bad=1; continue; }
        [ "$got2" = "$((w * 2)) $((h * 2))" ] || { echo "$name@2x.png is $got2, want $((w * 2)) $((h * 2))"; bad=1; }
    elif [ -e "$dir/$name@2x.png" ]; then
        echo "$name has a twin but is listed without one"; bad=1
    fi
done < "$list"
[ "$count" -gt 0 ] || { echo "empty image list"; exit 1; }
[ $bad -eq 0 ] && echo "$count images checked"
exit $bad
