# The window on Windows: Sembrix.exe over the main window (sembrix_window,
# defined in this folder's CMakeLists.txt, which includes this file) with
# its icon, version and manifest, and the window's tests. The toolkit and
# its Win32 backend are defined in platform/toolkit.

# The resources: the icon made from the Linux icon's picture (app/sembrix.ico,
# written by sembrix-make-icon and checked against the picture by the Linux
# tests), the version and the manifest (aware of the screen's resolution,
# the common controls of version 6).
string(REPLACE "." "," SEMBRIX_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(SEMBRIX_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(SEMBRIX_ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/sembrix.ico)
set(SEMBRIX_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/sembrix.manifest)
configure_file(sembrix.manifest ${SEMBRIX_MANIFEST_FILE} @ONLY)
function(sembrix_resources target description)
  set(SEMBRIX_FILE_DESCRIPTION "${description}")
  set(SEMBRIX_INTERNAL_NAME "${target}")
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/sembrix.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${SEMBRIX_ICON_FILE} ${SEMBRIX_MANIFEST_FILE})
endfunction()

# The program: the same entry as on Linux; the Win32 backend is the one linked.
add_executable(Sembrix WIN32 main.cpp)
target_link_libraries(Sembrix PRIVATE sembrix_window sembrix_toolkit_win32)
sembrix_resources(Sembrix "Installs a window into many aircraft panels at once")
# sembrix-cli.exe (defined in cli/) carries the same version resource.
if(TARGET sembrix-cli)
  sembrix_resources(sembrix-cli "Installs a window into many aircraft panels at once, from the command line")
endif()
install(TARGETS Sembrix RUNTIME DESTINATION .)

if(SEMBRIX_BUILD_TESTS)
  # The window's tests run inside Wine with its null graphics driver, in a
  # prefix of their own: no display is needed, and the window is driven
  # from inside its own process with the messages a user's actions give.
  # All cases run in one process: each start of a Wine process costs more
  # than the cases themselves.
  add_executable(win32_window_tests testing/win32_window_driver.cpp window_test.cpp win32_window_test.cpp
                                    start_request_test.cpp)
  target_compile_definitions(win32_window_tests PRIVATE UNICODE _UNICODE NOMINMAX)
  target_link_libraries(win32_window_tests PRIVATE sembrix_window sembrix_toolkit_win32 sembrix_test_support
                                                   sembrix_testfs GTest::gtest_main)
  sembrix_resources(win32_window_tests "Sembrix window tests")
  if(SEMBRIX_WINE)
    set(null_prefix "${CMAKE_BINARY_DIR}/wine-null-prefix")
    set(null_script ${CMAKE_SOURCE_DIR}/tests/wine_null_prefix.sh)
    add_test(NAME win32_null_driver_start
             COMMAND sh ${null_script} start ${SEMBRIX_WINE} ${null_prefix} $<TARGET_FILE:win32_window_tests>)
    add_test(NAME win32_null_driver_stop COMMAND sh ${null_script} stop ${SEMBRIX_WINE} ${null_prefix})
    set_tests_properties(win32_null_driver_start PROPERTIES FIXTURES_SETUP wine_null_driver TIMEOUT 240)
    set_tests_properties(win32_null_driver_stop PROPERTIES FIXTURES_CLEANUP wine_null_driver)
    add_test(NAME win32_window_tests
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine_run.sh
                     env -u DISPLAY WINEPREFIX=${null_prefix} WINEDEBUG=-all ${SEMBRIX_WINE_START}
                     $<TARGET_FILE:win32_window_tests>)
    set_tests_properties(win32_window_tests PROPERTIES FIXTURES_REQUIRED wine_null_driver TIMEOUT 120)
    # --help and --version answer on the standard output they were given.
    add_test(NAME sembrix_exe_answers_without_display
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/answers_without_display_test.sh ${PROJECT_VERSION}
                     bash ${CMAKE_SOURCE_DIR}/tests/wine_run.sh
                     env -u DISPLAY WINEPREFIX=${null_prefix} WINEDEBUG=-all ${SEMBRIX_WINE_START} $<TARGET_FILE:Sembrix>)
    set_tests_properties(sembrix_exe_answers_without_display PROPERTIES FIXTURES_REQUIRED wine_null_driver
                         TIMEOUT 120)
  endif()
endif()
