#!/bin/sh
# check_twins.sh IDENTIFY LIST DIR: every listed image has its logical size; every twin is twice it.
identify=$1 list=$2 dir=$3
[ -f "$list" ] || { echo "no image list at $list"; exit 1; }
bad=0 count=0
while read -r name w h kind; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    got=$("$identify" -format '%w %h' "$dir/$name.png") || { echo "$name.png unreadable"; bad=1; continue; }
    [ "$got" = "$w $h" ] || { echo "$name.png is $got, want $w $h"; bad=1; }
    if [ "$kind" = twin ]; then
        got2=$("$identify" -format '%w %h' "$dir/$name@2x.png") || { echo "$name@2x.png unreadable"; bad=1; continue; }
        [ "$got2" = "$((w * 2)) $((h * 2))" ] || { echo "$name@2x.png is $got2, want $((w * 2)) $((h * 2))"; bad=1; }
    elif [ -e "$dir/$name@2x.png" ]; then
        echo "$name has a twin but is listed without one"; bad=1
    fi
done < "$list"
[ "$count" -gt 0 ] || { echo "empty image list"; exit 1; }
[ $bad -eq 0 ] && echo "$count images checked"
exit $bad
