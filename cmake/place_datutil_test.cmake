# Runs place_datutil.cmake in a scratch folder through what happens to a build folder over
# time: builds of the tool, and a user putting their own datutil.exe there and taking it away.
# The tools are small shell scripts, so running the placed one shows whose it is.
#   cmake -DPLACE_SCRIPT=<place_datutil.cmake> -DWORK=<scratch folder> -P <this>

set(built "${WORK}/tool/datutil.exe")
set(placed "${WORK}/datutil.exe")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tool")

function(write_tool path says)
  file(WRITE "${path}" "#!/bin/sh\necho ${says}\n")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Runs the placement as a build does; `said` holds what it printed.
function(build_tool says)
  write_tool("${built}" "${says}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DBUILT_TOOL=${built} -DPLACED_TOOL=${placed} -P ${PLACE_SCRIPT}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "placing the build of '${says}' failed: ${output}")
  endif()
  set(said "${output}" PARENT_SCOPE)
endfunction()

function(expect_placed_says expected)
  execute_process(COMMAND "${placed}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "datutil.exe says '${output}' (status ${status}), not '${expected}'")
  endif()
endfunction()

function(expect_said pattern)
  if(NOT said MATCHES "${pattern}")
    message(FATAL_ERROR "the build said '${said}', expected it to match '${pattern}'")
  endif()
endfunction()

# No datutil.exe yet: the build puts its own there, and an update of it replaces it.
build_tool(first)
expect_placed_says(first)
expect_said("^$")
build_tool(second)
expect_placed_says(second)
expect_said("^$")

# The user's own tool stays through later builds; the build says so once.
write_tool("${placed}" wrapper)
build_tool(third)
expect_placed_says(wrapper)
expect_said("datutil.exe was not put there by the build, so it stays")
build_tool(fourth)
expect_placed_says(wrapper)
expect_said("^$")

# Another tool of the user's is reported again.
write_tool("${placed}" "other wrapper")
build_tool(fourth)
expect_placed_says("other wrapper")
expect_said("stays")

# Once the user removes theirs, the build's comes back.
file(REMOVE "${placed}")
build_tool(fifth)
expect_placed_says(fifth)
expect_said("^$")

# A link of the user's stays, even one that leads nowhere, and nothing is written through it.
file(REMOVE "${placed}")
file(CREATE_LINK "${WORK}/missing" "${placed}" SYMBOLIC)
build_tool(sixth)
if(NOT IS_SYMLINK "${placed}" OR EXISTS "${WORK}/missing")
  message(FATAL_ERROR "the user's link to a missing tool was replaced or written through")
endif()
expect_said("stays")
