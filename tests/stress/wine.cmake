# The kill and race tests against the Windows sembrix-cli.exe, run through
# Wine. Their drivers and the tree generator are programs of the build
# machine, so they come from the Linux build (SEMBRIX_HOST_BIN_DIR, its bin/
# folder); without one these tests are not defined.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "stress tests: no Wine to run them through")
  return()
endif()
if(NOT SEMBRIX_HOST_BIN_DIR OR NOT EXISTS "${SEMBRIX_HOST_BIN_DIR}/stress_kill"
   OR NOT EXISTS "${SEMBRIX_HOST_BIN_DIR}/stress_race" OR NOT EXISTS "${SEMBRIX_HOST_BIN_DIR}/sembrix-gentree")
  message(STATUS "stress tests: set SEMBRIX_HOST_BIN_DIR to a Linux build's bin/ to run them")
  return()
endif()

# A smaller tree and fewer kills than on Linux: each run starts a Windows
# process under Wine. At least 50 kills, bounded at 2 minutes.
add_test(NAME stress_kill
         COMMAND ${SEMBRIX_HOST_BIN_DIR}/stress_kill $<TARGET_FILE:sembrix-cli>
                 ${SEMBRIX_HOST_BIN_DIR}/sembrix-gentree 100 50 120 -- ${SEMBRIX_WINE_RUNNER})
set_tests_properties(stress_kill PROPERTIES TIMEOUT 200)

# Two sembrix-cli.exe runs at once in one folder, taking turns on tivak.tmp
# through the Win32 lock: fewer rounds on a smaller tree than on Linux.
add_test(NAME stress_race
         COMMAND ${SEMBRIX_HOST_BIN_DIR}/stress_race $<TARGET_FILE:sembrix-cli>
                 ${SEMBRIX_HOST_BIN_DIR}/sembrix-gentree 50 20 -- ${SEMBRIX_WINE_RUNNER})
set_tests_properties(stress_race PROPERTIES TIMEOUT 200)

# Both share the one Wine server of the suite, and the kill test kills Wine
# processes at random instants many times a second; they run side by side.
# (A run of the race test once ended with status 1 and no word on standard
# error beside the kill test: a Wine start that could not map the shared
# data page, see the top CMakeLists.txt. The race test prints the run's
# standard output when a run fails without a word.)
