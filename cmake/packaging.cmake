# The release files, made by CPack (scripts/release.sh runs it in both
# builds): on Linux a Debian package with the programs, the .desktop entry
# and the icon; on Windows Sembrix-VERSION-win64.zip with Sembrix.exe,
# sembrix-cli.exe and the README as a text file.
set(CPACK_PACKAGE_NAME sembrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sembrix")
set(CPACK_PACKAGE_CONTACT "Sembrix maintainers <maintainers@sembrix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Installs one window into the panel files of many aircraft at once")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)

if(WIN32)
  if(TARGET sembrix-cli)
    install(TARGETS sembrix-cli RUNTIME DESTINATION .)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Sembrix-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  if(TARGET sembrix-cli)
    install(TARGETS sembrix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

# The release file of this build made and checked in the test run, so that
# a change that breaks it shows at once (cmake/check_release.sh).
if(SEMBRIX_BUILD_TESTS AND SEMBRIX_BUILD_APP)
  if(WIN32)
    set(release_kind zip)
  else()
    set(release_kind deb)
  endif()
  add_test(NAME release_file
           COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/check_release.sh
                   --make ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/release-test
                   ${release_kind} ${CMAKE_BINARY_DIR}/release-test ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(release_file PROPERTIES TIMEOUT 300)
endif()
