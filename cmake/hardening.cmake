# Hardened programs. On Linux every build takes Debian's hardening flags as
# dpkg-buildflags gives them with every hardening feature asked for: stack
# protector, fortified functions, full RELRO with immediate binding (PIE is
# the compiler's default). Two changes:
# - stack-clash protection is added: the dpkg-buildflags of Debian 12 does
#   not give it yet, newer ones do;
# - fortified functions at level 3 instead of 2: level 2 checks only copies
#   into objects whose size the compiler knows from their type, which this
#   code (strings and vectors) never makes, so it would guard no call;
#   level 3 also knows the size of what new and malloc gave.
# Not control-flow protection: Debian 12's C library start files carry no
# CET marks, so no program linked there can be marked as CET-ready.
# Optimisation and debug flags stay the build type's.
# On Windows (mingw-w64): the stack protector, linked static from libssp;
# the linker's defaults give ASLR, DEP and high-entropy addresses, which
# cmake/check_release.sh checks.
if(SEMBRIX_SANITIZE OR SEMBRIX_BUILD_FUZZ)
  set(sembrix_hardening_default OFF)
else()
  set(sembrix_hardening_default ON)
endif()
option(SEMBRIX_HARDENING "Build with the platform's hardening flags" ${sembrix_hardening_default})
if(NOT SEMBRIX_HARDENING)
  return()
endif()

if(WIN32)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
  return()
endif()

find_program(SEMBRIX_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT SEMBRIX_DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (package dpkg-dev): the build is not hardened")
  return()
endif()

# The flags of one kind, without those that the build type decides.
function(sembrix_buildflags kind out)
  execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${SEMBRIX_DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g[0-9]?|ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

sembrix_buildflags(CPPFLAGS sembrix_cppflags)
sembrix_buildflags(CXXFLAGS sembrix_cxxflags)
sembrix_buildflags(LDFLAGS sembrix_ldflags)
if(NOT "-fstack-clash-protection" IN_LIST sembrix_cxxflags)
  list(APPEND sembrix_cxxflags -fstack-clash-protection)
endif()
list(TRANSFORM sembrix_cppflags REPLACE "^-D_FORTIFY_SOURCE=[12]$" "-D_FORTIFY_SOURCE=3")
# Fortified functions need the optimiser: a build without it would only warn.
list(TRANSFORM sembrix_cppflags REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${sembrix_cppflags} ${sembrix_cxxflags})
add_link_options(${sembrix_ldflags})
message(STATUS "Hardening: ${sembrix_cppflags} ${sembrix_cxxflags} ${sembrix_ldflags}")
