message(STATUS "no stress tests yet")
