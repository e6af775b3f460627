#!/bin/sh
# Screenshot of an X display as a binary PPM: screenshot.sh <display> <out.ppm>
# The toolkit's Windows tests run it through Wine to check pixels on screen.
set -e
xwd -root -display "$1" | convert xwd:- "ppm:$2.part"
mv "$2.part" "$2"
