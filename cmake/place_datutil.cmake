# Places the newly built dat tool as datutil.exe in DatDesk's application folder, a folder
# where users also keep a datutil.exe of their own: a script wrapping another tool, or the
# outside tool itself. What the build placed last is recorded as a hash beside the built tool,
# and only a file that still matches that record, or no file at all, is replaced. Anything
# else is the user's and stays; the build says so once for each such file.
#   cmake -DBUILT_TOOL=<built tool> -DPLACED_TOOL=<application folder>/datutil.exe -P <this>

set(placed_record "${BUILT_TOOL}.placed")
# What the user's tool looked like when the build last reported it.
set(reported_record "${BUILT_TOOL}.reported")

function(read_record path out)
  set(content "")
  if(EXISTS "${path}")
    file(READ "${path}" content)
  endif()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

# How the file at PLACED_TOOL looks: its hash, or what a link or folder there names, so a
# dangling link is told apart too.
function(describe_placed out)
  if(IS_SYMLINK "${PLACED_TOOL}")
    file(READ_SYMLINK "${PLACED_TOOL}" target)
    set(${out} "link to ${target}" PARENT_SCOPE)
  elseif(IS_DIRECTORY "${PLACED_TOOL}")
    set(${out} "folder" PARENT_SCOPE)
  else()
    file(SHA256 "${PLACED_TOOL}" hash)
    set(${out} "${hash}" PARENT_SCOPE)
  endif()
endfunction()

file(SHA256 "${BUILT_TOOL}" built_hash)

if(NOT EXISTS "${PLACED_TOOL}" AND NOT IS_SYMLINK "${PLACED_TOOL}")
  set(placed "")
else()
  describe_placed(placed)
  read_record("${placed_record}" last_placed)
  if(NOT placed STREQUAL last_placed)
    read_record("${reported_record}" last_reported)
    if(NOT placed STREQUAL last_reported)
      message("${PLACED_TOOL} was not put there by the build, so it stays; "
              "the dat tool built now is ${BUILT_TOOL}")
      file(WRITE "${reported_record}" "${placed}")
    endif()
    return()
  endif()
endif()

if(NOT placed STREQUAL built_hash)
  # Copied aside and renamed into place, so DatDesk never starts a half-written tool.
  file(COPY_FILE "${BUILT_TOOL}" "${PLACED_TOOL}.part")
  file(RENAME "${PLACED_TOOL}.part" "${PLACED_TOOL}")
  file(WRITE "${placed_record}" "${built_hash}")
endif()
file(REMOVE "${reported_record}")
