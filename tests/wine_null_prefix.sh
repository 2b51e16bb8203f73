#!/bin/sh
# wine_null_prefix.sh start WINE PREFIX PROGRAM: makes PREFIX (once) a Wine
# prefix whose graphics driver is the null driver, so that windows can be
# made and driven without any display, and starts its server and services
# with their standard streams detached, so that no test's output pipe stays
# held by them. PROGRAM, a window test program, opens one window there to
# bring up the desktop.
# wine_null_prefix.sh stop WINE PREFIX: stops the prefix's server.
set -eu
action=$1
wine=$2
prefix=$3
export WINEPREFIX="$prefix" WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
# Wine's programs start without address space randomization where the
# system allows it: a heap put at random can take the address that each
# Windows process needs (see the top CMakeLists.txt).
fixed_layout=
setarch -R true 2>/dev/null && fixed_layout=yes
start() { if [ -n "$fixed_layout" ]; then setarch -R "$wine" "$@"; else "$wine" "$@"; fi; }

if [ "$action" = stop ]; then
  "$wineserver" -k >/dev/null 2>&1 || true
  exit 0
fi

program=$4
ready="$prefix/.null-graphics-driver"
if [ ! -f "$ready" ]; then
  "$wineserver" -k >/dev/null 2>&1 || true
  mkdir -p "$prefix"
  start reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  # The registry reaches the disk when the prefix's server ends; the next
  # start takes the driver from it.
  "$wineserver" -w
  touch "$ready"
fi
# A server left by an interrupted run serves on; a new one starts otherwise.
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
start "$program" --gtest_filter=SharedWindowTest.EditWithoutWindowFileOpensAnEmptyDocument </dev/null >/dev/null 2>&1
