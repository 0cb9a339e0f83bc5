# DatDesk's own dat tool: a toolkit-free core, a thin main, and its tests. It reaches the OS
# only through src/platform/, like DatDesk.

add_library(datutil_core STATIC
  src/datutil/dat.cpp
)
target_include_directories(datutil_core PUBLIC src)

add_executable(datutil src/datutil/main.cpp)
target_link_libraries(datutil PRIVATE datutil_core)

# DatDesk starts the tool as datutil.exe from its own folder, on every platform. The tool is
# built into a folder of its own and placed beside datdesk on every build, unless a
# datutil.exe of the user's is there (see place_datutil.cmake).
set_target_properties(datutil PROPERTIES
  SUFFIX .exe
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tool)
add_custom_target(datutil_placed ALL
  COMMAND ${CMAKE_COMMAND} -DBUILT_TOOL=$<TARGET_FILE:datutil>
    -DPLACED_TOOL=${CMAKE_BINARY_DIR}/datutil.exe -P ${CMAKE_SOURCE_DIR}/cmake/place_datutil.cmake
  DEPENDS datutil
  COMMENT "Placing datutil.exe beside datdesk"
  VERBATIM)
if(NOT WIN32)  # the placement runs on the build machine, whichever platform is built for
  add_test(NAME datutil_placement
    COMMAND ${CMAKE_COMMAND} -DPLACE_SCRIPT=${CMAKE_SOURCE_DIR}/cmake/place_datutil.cmake
      -DWORK=${CMAKE_BINARY_DIR}/datutil_placement_test
      -P ${CMAKE_SOURCE_DIR}/cmake/place_datutil_test.cmake)
endif()

add_executable(datutil_tests src/datutil/dat_test.cpp)
target_link_libraries(datutil_tests PRIVATE datutil_core GTest::gtest GTest::gtest_main)
gtest_discover_tests(datutil_tests
  DISCOVERY_TIMEOUT ${test_discovery_timeout}
  DISCOVERY_MODE PRE_TEST)
