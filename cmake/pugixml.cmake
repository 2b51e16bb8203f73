# pugixml, the XML parser that reads Prepar3D's add-on.xml files: Debian's
# libpugixml-dev on Linux; on Windows the same version built here from
# Debian's source package (scripts/pugixml-source.sh unpacks it into the
# build folder once), so that both programs read XML with the same code.
# Either way it is linked into the programs (the target sembrix_xml), so
# that they load no library of their own making and stay whole under the
# tight memory limits the tests set.
if(WIN32)
  set(SEMBRIX_PUGIXML_SOURCE "${CMAKE_BINARY_DIR}/pugixml-source" CACHE PATH
      "Debian's pugixml source, compiled into the Windows programs")
  if(NOT EXISTS "${SEMBRIX_PUGIXML_SOURCE}/src/pugixml.cpp")
    execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/pugixml-source.sh" "${SEMBRIX_PUGIXML_SOURCE}"
                    RESULT_VARIABLE sembrix_pugixml_fetched)
    if(NOT sembrix_pugixml_fetched EQUAL 0)
      message(FATAL_ERROR "pugixml's source could not be had from Debian (scripts/pugixml-source.sh)")
    endif()
  endif()
  add_library(sembrix_xml STATIC "${SEMBRIX_PUGIXML_SOURCE}/src/pugixml.cpp")
  target_include_directories(sembrix_xml SYSTEM PUBLIC "${SEMBRIX_PUGIXML_SOURCE}/src")
  # Not our code: built as its authors ship it, without our warnings.
  target_compile_options(sembrix_xml PRIVATE -w)
else()
  find_package(pugixml CONFIG REQUIRED)
  add_library(sembrix_xml INTERFACE)
  target_link_libraries(sembrix_xml INTERFACE pugixml::static)
endif()
