#!/bin/sh
# wine_null_prefix.sh WINE PREFIX: makes PREFIX a Wine prefix whose graphics
# driver is the null driver, so that windows can be made and driven without
# any display. Done once; later runs find the prefix ready.
set -eu
wine=$1
prefix=$2
ready="$prefix/.null-graphics-driver"
[ -f "$ready" ] && exit 0
export WINEPREFIX="$prefix" WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
mkdir -p "$prefix"
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
# The registry reaches the disk when the prefix's server ends; the next
# start takes the driver from it.
"$wineserver" -w
touch "$ready"
