# The native Win32 platform layer, for the cross-build with mingw-w64-x86_64.cmake. Tests run
# under Wine through a wrapper that keeps Wine's prefix inside the build folder.

set(DATDESK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in ${CMAKE_BINARY_DIR}/wine-run
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
# The same in a prefix whose screen has twice the usual density (LogPixels 192), which
# scripts/test-windows prepares.
set(DATDESK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-192dpi)
set(dense_screen_emulator ${CMAKE_BINARY_DIR}/wine-run-192dpi)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in ${dense_screen_emulator}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE @ONLY)

# GoogleTest comes as sources, built with this toolchain before the project's warnings apply.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# One file per service, as in posix/. The window backend adds its files to these lists.
set(platform_core_sources
  src/platform/win32/eight_bit.cpp
  src/platform/win32/error_text.cpp
  src/platform/win32/file.cpp
  src/platform/win32/tool_run.cpp
  src/platform/win32/desktop_open.cpp
  src/platform/win32/application.cpp
  src/platform/win32/folder_dialog.cpp
  src/platform/win32/form.cpp
  src/platform/win32/list_box.cpp
  src/platform/win32/message_box.cpp
  src/platform/win32/message_loop.cpp
  src/platform/win32/progress_bar.cpp
  src/platform/win32/text_extent.cpp
  src/platform/win32/process.cpp
  src/platform/win32/code_page.cpp
)
set(platform_testing_sources
  src/platform/testing/win32/child_processes.cpp
  src/platform/testing/win32/fault.cpp
  src/platform/testing/win32/non_regular_files.cpp
  src/platform/testing/win32/temp_folder.cpp
)
set(platform_driving_sources
  src/platform/testing/win32/driving.cpp
)
set(platform_core_libraries comctl32 gdi32 ole32 shell32 user32 version)
# Tests read the controls' names as screen readers do, through MSAA.
set(platform_driving_libraries oleacc oleaut32)
set(platform_test_sources
  src/platform/testing/win32/driving_test.cpp
  src/platform/win32/eight_bit_test.cpp
  src/platform/win32/file_test.cpp
  src/platform/win32/process_test.cpp
  src/platform/win32/tool_run_ansi_test.cpp
  src/platform/win32/desktop_open_test.cpp
  src/platform/win32/folder_dialog_test.cpp
  src/platform/win32/resources_test.cpp
)
set(platform_test_libraries version)
# A fresh Wine prefix sets up its fonts and desktop on the first window, which can take long.
set(test_discovery_timeout 120)
# Limits as on Linux (see CMakeLists.txt), twice as long: every program starts under Wine, and
# the window tests wait for each other.
set(test_timeout 600)
set(long_test_timeout 3600)
# Keys are typed into the foreground window, which every window shown takes: so the tests that
# show windows run one at a time.
set(window_test_properties RESOURCE_LOCK desktop)
# Wine shows the build machine's root folder as drive Z:.
set(host_path_prefix "Z:")
# The list file as this build writes it: in the ANSI code page of Wine's default locale.
set(list_file_fixture custom_windows1252.lst)

# Resources: the manifest goes into every program that shows DatDesk's windows, the tests too;
# datdesk.exe also carries its icon, made from the project's picture, and its version.
enable_language(RC)
set(resources ${CMAKE_BINARY_DIR}/resources)
configure_file(data/windows/datdesk.manifest.in ${resources}/datdesk.manifest @ONLY)
string(REPLACE "." "," DATDESK_VERSION_NUMBERS "${PROJECT_VERSION}.0")
configure_file(data/windows/datdesk.rc.in ${resources}/datdesk.rc @ONLY)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
set(icon_picture ${CMAKE_SOURCE_DIR}/data/io.github.datdesk.DatDesk.svg)
set(icon_sizes 16 24 32 48 64 256)
set(icon_commands)
set(icon_images)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_commands
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${resources}/icon-${size}.png ${icon_picture})
  list(APPEND icon_images ${resources}/icon-${size}.png)
endforeach()
list(POP_BACK icon_images largest_image)
add_custom_command(OUTPUT ${resources}/datdesk.ico
  ${icon_commands}
  # The largest size is kept as PNG, as Windows stores it, the others as bitmaps.
  COMMAND ${ICOTOOL} --create -o ${resources}/datdesk.ico ${icon_images} --raw=${largest_image}
  DEPENDS ${icon_picture}
  VERBATIM)

set_source_files_properties(data/windows/manifest.rc PROPERTIES
  INCLUDE_DIRECTORIES ${resources}
  OBJECT_DEPENDS ${resources}/datdesk.manifest)
set_source_files_properties(${resources}/datdesk.rc PROPERTIES
  INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/data/windows;${resources}"
  OBJECT_DEPENDS "${resources}/datdesk.manifest;${resources}/datdesk.ico")
set(platform_app_sources ${resources}/datdesk.rc ${resources}/datdesk.ico)
set(platform_window_program_sources data/windows/manifest.rc)
# The version resource by which DatDesk knows its own tool, for the tool's stand-in.
set(tool_run_standin_resources src/platform/testing/win32/tool_run_standin.rc)
