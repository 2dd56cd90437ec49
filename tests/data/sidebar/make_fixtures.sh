#!/bin/sh
# Draws the reference images of the palette kit's drawing tests with ImageMagick, independently
# of the code under test. Run from this folder: sh make_fixtures.sh
set -e
IM=/usr/bin/convert

# Top shadow, 20 x 35 at depth 0.5: an 18-row band from alpha 68 (row 0) to 0 (row 17), clear below.
$IM -size 20x18 'gradient:rgba(0,0,0,0.26667)-rgba(0,0,0,0)' -background none -gravity north -extent 20x35 \
    -define png:color-type=6 shadow_top.png

# Left shadow, 30 x 10 at full depth: the band covers the widget, alpha 140 x 29/30 at column 0
# down to 0 at column 29.
$IM -size 10x30 'gradient:rgba(0,0,0,0.53072)-rgba(0,0,0,0)' -rotate -90 -define png:color-type=6 shadow_left.png

# Palette panel 40 x 30: dark rounded outline, grey inside, separators at rows 10 and 20.
$IM -size 40x30 xc:none -fill '#1a1a1a' -draw 'roundrectangle 0,0 39,29 5,5' \
    -fill '#323232' -draw 'roundrectangle 1,1 38,28 4,4' \
    -stroke '#1a1a1a' -draw 'line 0,10 39,10' -draw 'line 0,20 39,20' -define png:color-type=6 border_panel.png
