# DatDesk's own dat tool: a toolkit-free core, a thin main, and its tests. It reaches the OS
# only through src/platform/, like DatDesk.

# The archive reader and the scan: zlib inflates and takes CRC-32s on both platforms (linked
# into the Windows executable, which imports only system DLLs); SHA-1 and MD5 come from
# libcrypto on Linux and from the system's BCrypt on Windows.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
if(WIN32)
  set(datutil_platform_sources
    src/platform/win32/digest.cpp
    src/platform/win32/name_text.cpp
    src/platform/win32/random_access_file.cpp
  )
  set(datutil_platform_libraries bcrypt)
  set(datutil_test_platform_sources
    src/platform/win32/temp_folder.cpp
  )
else()
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  set(datutil_platform_sources
    src/platform/posix/digest.cpp
    src/platform/posix/name_text.cpp
    src/platform/posix/random_access_file.cpp
  )
  set(datutil_platform_libraries OpenSSL::Crypto Iconv::Iconv)
  set(datutil_test_platform_sources
    src/datutil/scan_posix_test.cpp
    src/platform/posix/fault.cpp
    src/platform/posix/name_text_test.cpp
    src/platform/posix/special_files.cpp
    src/platform/posix/temp_folder.cpp
  )
endif()

add_library(datutil_core STATIC
  src/datutil/dat.cpp
  src/datutil/scan.cpp
  src/datutil/zip_reader.cpp
  src/platform/name_text.cpp
  ${datutil_platform_sources}
)
target_include_directories(datutil_core PUBLIC src)
target_link_libraries(datutil_core PRIVATE ZLIB::ZLIB ${datutil_platform_libraries})

add_executable(datutil src/datutil/main.cpp)
target_link_libraries(datutil PRIVATE datutil_core)

add_executable(datutil_tests
  src/datutil/dat_test.cpp
  # The archive reader and the scan, on archives made in the test.
  src/datutil/scan_test.cpp
  src/datutil/zip_reader_test.cpp
  src/datutil/zip_writer.cpp
  src/platform/name_text_test.cpp
  ${datutil_test_platform_sources}
)
target_link_libraries(datutil_tests PRIVATE datutil_core ZLIB::ZLIB GTest::gtest GTest::gtest_main)
gtest_discover_tests(datutil_tests
  DISCOVERY_TIMEOUT ${test_discovery_timeout}
  DISCOVERY_MODE PRE_TEST)

# The reader against Python's zipfile and Info-ZIP's unzip, on archives the script makes.
if(NOT WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_executable(zip_dump src/datutil/zip_dump.cpp)
  target_link_libraries(zip_dump PRIVATE datutil_core ZLIB::ZLIB)
  add_test(NAME zip_reader_differential
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/src/datutil/zip_differential_test.py
                   $<TARGET_FILE:zip_dump>)
endif()
