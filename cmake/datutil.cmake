# DatDesk's own dat tool: a toolkit-free core, a thin main, and its tests. It reaches the OS
# only through src/platform/, like DatDesk.

add_library(datutil_core STATIC
  src/datutil/dat.cpp
)
target_include_directories(datutil_core PUBLIC src)

add_executable(datutil src/datutil/main.cpp)
target_link_libraries(datutil PRIVATE datutil_core)

add_executable(datutil_tests src/datutil/dat_test.cpp)
target_link_libraries(datutil_tests PRIVATE datutil_core GTest::gtest GTest::gtest_main)
gtest_discover_tests(datutil_tests
  DISCOVERY_TIMEOUT ${test_discovery_timeout}
  DISCOVERY_MODE PRE_TEST)
