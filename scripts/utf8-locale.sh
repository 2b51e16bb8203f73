# Sourced by the scripts that run Wine. Wine turns file names and command
# lines between Windows' wide characters and Unix bytes by the locale's
# character set; with no locale set that is ASCII, and a name outside it
# cannot be made at all. Where the caller's locale is not UTF-8, Wine and
# everything that depends on it run under C.UTF-8 (built into the C library).
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
  unset LANGUAGE
fi
