# DatDesk's own dat tool: a toolkit-free core, a thin main, and its tests. It reaches the OS
# only through src/platform/, like DatDesk.

# The archive reader and the scan: zlib inflates members a piece at a time on both platforms
# (linked into the Windows executable, which imports only system DLLs). Members read whole are
# inflated, and CRC-32s taken, by libdeflate on Linux and by zlib on Windows, where no build of
# libdeflate is packaged. SHA-1 and MD5 come from libcrypto on Linux and from the system's
# BCrypt on Windows.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
if(WIN32)
  set(datutil_platform_sources
    src/datutil/deflate_zlib.cpp
    src/platform/win32/cache_folder.cpp
    src/platform/win32/digest.cpp
    src/platform/win32/file_identity.cpp
    src/platform/win32/folder.cpp
    src/platform/win32/name_text.cpp
    src/platform/win32/random_access_file.cpp
    src/platform/win32/volume_trust.cpp
  )
  set(datutil_platform_libraries bcrypt)
  set(datutil_test_platform_sources
    src/datutil/scan_win32_test.cpp
    src/platform/win32/terminal_test.cpp
    src/platform/win32/tool_channel_test.cpp
  )
else()
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
  set(datutil_platform_sources
    src/datutil/deflate_libdeflate.cpp
    src/platform/posix/cache_folder.cpp
    src/platform/posix/digest.cpp
    src/platform/posix/file_identity.cpp
    src/platform/posix/folder.cpp
    src/platform/posix/name_text.cpp
    src/platform/posix/random_access_file.cpp
    src/platform/posix/volume_trust.cpp
  )
  set(datutil_platform_libraries OpenSSL::Crypto PkgConfig::LIBDEFLATE Iconv::Iconv)
  set(datutil_test_platform_sources
    src/datutil/scan_posix_test.cpp
    src/platform/posix/cache_folder_test.cpp
    src/platform/posix/name_text_test.cpp
    src/platform/posix/random_access_file_test.cpp
    src/platform/posix/volume_trust_test.cpp
  )
endif()

# What DatDesk and its tool say to each other: the channel's name, its reports and its request,
# and the exit statuses. Both sides, the stand-ins and the tests build on it.
add_library(toolrun STATIC
  src/toolrun/channel_name.cpp
  src/toolrun/command_line.cpp
  src/toolrun/count.cpp
  src/toolrun/command_line_split.cpp
  src/toolrun/file_names.cpp
  src/toolrun/report.cpp
  src/toolrun/run_id.cpp
  src/toolrun/tool_log.cpp
)
target_include_directories(toolrun PUBLIC src)
add_executable(toolrun_tests
  src/toolrun/channel_name_test.cpp
  src/toolrun/command_line_test.cpp
  src/toolrun/command_line_split_test.cpp
  src/toolrun/file_names_test.cpp
  src/toolrun/report_test.cpp
  src/toolrun/run_id_test.cpp
)
target_link_libraries(toolrun_tests PRIVATE toolrun GTest::gtest GTest::gtest_main)
gtest_discover_tests(toolrun_tests
  PROPERTIES TIMEOUT ${test_timeout}
  DISCOVERY_TIMEOUT ${test_discovery_timeout}
  DISCOVERY_MODE PRE_TEST)

# 7z archives are decoded by the LZMA SDK's decoder, which Debian's lzma-dev ships as C source
# in the public domain: compiled into the tool on both systems alike, as no MinGW build of
# liblzma or of a 7z library is packaged. Its own code keeps its own warnings.
enable_language(C)
set(lzma_sdk_folder /usr/include/lzma)
add_library(lzma_sdk_decoder STATIC ${lzma_sdk_folder}/LzmaDec.c)
target_include_directories(lzma_sdk_decoder SYSTEM INTERFACE ${lzma_sdk_folder})
target_compile_options(lzma_sdk_decoder PRIVATE -w)

add_library(datutil_core STATIC
  src/datutil/chd_header.cpp
  src/datutil/dat.cpp
  src/datutil/game_reader.cpp
  src/datutil/hash_cache.cpp
  src/datutil/hash_cache_file.cpp
  src/datutil/name_clash.cpp
  src/datutil/reading_threads.cpp
  src/datutil/scan.cpp
  src/datutil/scan_job.cpp
  src/datutil/scan_plan.cpp
  src/datutil/scan_progress.cpp
  src/datutil/bcj_x86.cpp
  src/datutil/sevenzip_decoder.cpp
  src/datutil/sevenzip_header.cpp
  src/datutil/sevenzip_reader.cpp
  src/datutil/zip_reader.cpp
  src/platform/name_text.cpp
  src/platform/random_access_file.cpp
  src/platform/volume_trust.cpp
  ${datutil_platform_sources}
)
target_include_directories(datutil_core PUBLIC src)
target_link_libraries(datutil_core PUBLIC toolrun PRIVATE ZLIB::ZLIB lzma_sdk_decoder
  ${datutil_platform_libraries})

add_executable(datutil src/datutil/main.cpp)
target_link_libraries(datutil PRIVATE datutil_core)
if(WIN32)
  # Its version names DatDesk as the product, as datdesk.exe's does (see windows.cmake).
  configure_file(data/windows/datutil.rc.in ${resources}/datutil.rc @ONLY)
  target_sources(datutil PRIVATE ${resources}/datutil.rc)
endif()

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
  set_tests_properties(datutil_placement PROPERTIES TIMEOUT ${test_timeout})
endif()

add_executable(datutil_tests
  src/datutil/bcj_x86_test.cpp
  src/datutil/chd_header_test.cpp
  src/datutil/dat_test.cpp
  src/datutil/hash_cache_file_test.cpp
  src/datutil/hash_cache_test.cpp
  # The archive reader and the scan, on archives made in the test.
  src/datutil/scan_test.cpp
  src/datutil/sevenzip_decoder_test.cpp
  src/datutil/sevenzip_header_test.cpp
  src/datutil/sevenzip_reader_test.cpp
  src/datutil/zip_reader_test.cpp
  src/platform/name_text_test.cpp
  src/platform/volume_trust_test.cpp
  ${datutil_test_platform_sources}
)
# The SDK's encoder packs the LZMA streams the decoder's tests read, single-threaded.
add_library(lzma_sdk_encoder STATIC ${lzma_sdk_folder}/LzmaEnc.c ${lzma_sdk_folder}/LzFind.c)
target_include_directories(lzma_sdk_encoder SYSTEM INTERFACE ${lzma_sdk_folder})
target_compile_definitions(lzma_sdk_encoder PRIVATE _7ZIP_ST)
target_compile_options(lzma_sdk_encoder PRIVATE -w)
target_sources(datutil_tests PRIVATE src/testing/lzma_packing.cpp)
target_link_libraries(datutil_tests PRIVATE datutil_core datdesk_testing lzma_sdk_encoder
  GTest::gtest GTest::gtest_main)
# A cache names the DatDesk that wrote it: its test knows which one that is.
target_compile_definitions(datutil_tests PRIVATE DATDESK_VERSION="${PROJECT_VERSION}")
gtest_discover_tests(datutil_tests
  PROPERTIES ENVIRONMENT "DATDESK_CACHE_FOLDER=${test_cache_folder}" TIMEOUT ${test_timeout}
  DISCOVERY_TIMEOUT ${test_discovery_timeout}
  DISCOVERY_MODE PRE_TEST)

# The reader against Python's zipfile and Info-ZIP's unzip, on archives the script makes.
if(NOT WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_executable(zip_dump src/testing/zip_dump.cpp)
  target_link_libraries(zip_dump PRIVATE datutil_core ZLIB::ZLIB)
  add_test(NAME zip_reader_differential
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/src/datutil/zip_differential_test.py
                   $<TARGET_FILE:zip_dump>)
  set_tests_properties(zip_reader_differential PROPERTIES TIMEOUT ${long_test_timeout})
endif()

# The tool around the scan: its switches, the two dat formats, the log and the progress line,
# a stop, and the platform's arguments, terminal, stop signals, file lock and file replacement.
target_sources(datutil_core PRIVATE
  src/datutil/dat_text.cpp
  src/datutil/listinfo_writer.cpp
  src/datutil/options.cpp
  src/datutil/output_clash.cpp
  src/datutil/progress_line.cpp
  src/datutil/tool.cpp
  src/datutil/xml_writer.cpp
  src/platform/file.cpp
  src/platform/file_lock.cpp
  src/platform/hidden_name.cpp
  src/platform/left_replacements.cpp
  src/platform/tool_channel.cpp
)
# --version names the project's version, as every other part of DatDesk does.
target_compile_definitions(datutil_core PRIVATE DATDESK_VERSION="${PROJECT_VERSION}")
if(WIN32)
  target_sources(datutil_core PRIVATE
    src/platform/win32/code_page.cpp
    src/platform/win32/error_text.cpp
    src/platform/win32/file.cpp
    src/platform/win32/file_lock.cpp
    src/platform/win32/process_id.cpp
    src/platform/win32/program_arguments.cpp
    src/platform/win32/random_bytes.cpp
    src/platform/win32/stop_signals.cpp
    src/platform/win32/terminal.cpp
    src/platform/win32/tool_channel_ends.cpp
  )
  target_link_libraries(datutil_core PRIVATE shell32)
else()
  target_sources(datutil_core PRIVATE
    src/platform/posix/file.cpp
    src/platform/posix/file_lock.cpp
    src/platform/posix/process_id.cpp
    src/platform/posix/program_arguments.cpp
    src/platform/posix/random_bytes.cpp
    src/platform/posix/stop_signals.cpp
    src/platform/posix/terminal.cpp
    src/platform/posix/tool_channel_ends.cpp
  )
endif()
target_sources(datutil_tests PRIVATE
  src/datutil/dat_text_test.cpp
  src/datutil/listinfo_writer_test.cpp
  src/datutil/options_test.cpp
  src/datutil/progress_line_test.cpp
  src/datutil/stop_request_test.cpp
  src/datutil/xml_writer_test.cpp
  src/platform/file_lock_test.cpp
  src/platform/hidden_name_test.cpp
)
if(WIN32)
  # The console test starts the tool as built, as a user starts it from a console window.
  add_dependencies(datutil_tests datutil)
  target_compile_definitions(datutil_tests PRIVATE
    DATUTIL_EXE_PATH="${host_path_prefix}$<TARGET_FILE:datutil>")
endif()
# The tool run whole, as DatDesk and users run it, on folders that scripts/make-datutil-fixture
# makes at test time; the Windows build's tool runs under Wine against the same expected dats.
# chdman, which makes real CHDs for ChdmanDisks, and 7-Zip's 7zz and p7zip's 7z, which make the
# archives of SevenZip, run on the build machine, whichever platform the tool is built for; the
# other groups' CHDs are made byte for byte by the script.
# Only Linux has what some groups need: links, FIFOs and devices in a folder (LinuxFolders,
# SpecialOutputs), names Windows does not allow (Names), a pseudo-terminal (Progress) and
# SIGKILL (Killed), and FUSE mounts of FAT, exFAT and squashfs, a bind mount and an overlay
# (CacheVolumes; as root, as CI runs).
# The channel (Channel) is made of inherited descriptors, which a Windows program under Wine
# does not see as handles: the Windows build's channel has a test of its own.
if(WIN32)
  set(datutil_tool_command --tool ${CMAKE_BINARY_DIR}/wine-run --tool $<TARGET_FILE:datutil> --crlf)
  set(datutil_tool_test_groups ExpectedDats Faults ChdmanDisks SevenZip Switches NothingToLose
    Interrupted Cache)
else()
  set(datutil_tool_command --tool $<TARGET_FILE:datutil>)
  set(datutil_tool_test_groups ExpectedDats Faults ChdmanDisks SevenZip Switches LinuxNothingToLose
    Interrupted LinuxFolders SpecialOutputs Names Progress Killed Channel LinuxCache CacheVolumes)
endif()
foreach(group ${datutil_tool_test_groups})
  add_test(NAME datutil_tool_${group}
           COMMAND python3 ${CMAKE_SOURCE_DIR}/src/datutil/tool_test.py ${datutil_tool_command} ${group})
  set_tests_properties(datutil_tool_${group} PROPERTIES TIMEOUT ${long_test_timeout})
endforeach()

# Volumes that keep less than Linux's own, mounted by the test: a FUSE file system without
# flock (libfuse's example, changed by a file of the test room) and a FAT image under fusefat.
if(NOT WIN32)
  enable_language(C)
  pkg_check_modules(FUSE3 REQUIRED IMPORTED_TARGET fuse3)
  set(fuse_example_folder /usr/share/doc/libfuse3-dev/examples)
  set(fuse_example ${CMAKE_BINARY_DIR}/fuse_example/passthrough_fh.c)
  if(EXISTS ${fuse_example_folder}/passthrough_fh.c)
    configure_file(${fuse_example_folder}/passthrough_fh.c ${fuse_example} COPYONLY)
  elseif(EXISTS ${fuse_example_folder}/passthrough_fh.c.gz)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuse_example)
    execute_process(COMMAND gzip -dc ${fuse_example_folder}/passthrough_fh.c.gz
                    OUTPUT_FILE ${fuse_example} COMMAND_ERROR_IS_FATAL ANY)
  else()
    message(FATAL_ERROR "libfuse3-dev's example passthrough_fh.c is missing: run scripts/setup")
  endif()
  add_executable(passthrough_without_flock
    src/platform/testing/posix/passthrough_without_flock.c)
  target_include_directories(passthrough_without_flock PRIVATE ${CMAKE_BINARY_DIR}/fuse_example)
  target_link_libraries(passthrough_without_flock PRIVATE PkgConfig::FUSE3)
  # The example is libfuse's, and not held to this project's warnings.
  target_compile_options(passthrough_without_flock PRIVATE -w)
  add_test(NAME datutil_tool_DatVolumes
           COMMAND python3 ${CMAKE_SOURCE_DIR}/src/datutil/tool_test.py ${datutil_tool_command}
                   --passthrough-without-flock $<TARGET_FILE:passthrough_without_flock> DatVolumes)
  set_tests_properties(datutil_tool_DatVolumes PROPERTIES TIMEOUT ${long_test_timeout})
  # And one whose reads come short, and whose chosen files end before their size.
  add_executable(passthrough_short_reads src/platform/testing/posix/passthrough_short_reads.c)
  target_include_directories(passthrough_short_reads PRIVATE ${CMAKE_BINARY_DIR}/fuse_example)
  target_link_libraries(passthrough_short_reads PRIVATE PkgConfig::FUSE3)
  target_compile_options(passthrough_short_reads PRIVATE -w)
  add_test(NAME datutil_tool_ShortReadVolumes
           COMMAND python3 ${CMAKE_SOURCE_DIR}/src/datutil/tool_test.py ${datutil_tool_command}
                   --passthrough-short-reads $<TARGET_FILE:passthrough_short_reads>
                   ShortReadVolumes)
  set_tests_properties(datutil_tool_ShortReadVolumes PROPERTIES TIMEOUT ${long_test_timeout})
endif()
