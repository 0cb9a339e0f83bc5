# shellcheck shell=sh
# What the scripts share. Sourced, from the project's root, by scripts that run with set -eu.

# Starts a virtual screen of the size given (1024x768x24, say), with any further options for
# Xvfb, on a display that no other server holds. The display's name (":N") is then in
# xvfb_display, for the caller to give to whom it chooses, and the server's process id in xvfb;
# stop_xvfb ends it, and may be called before this has run. The server keeps running as it is
# when its last client leaves (-noreset): a reset between two clients can refuse the next one,
# or end the server.
start_xvfb() {
  xvfb_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$@" -nolisten tcp -noreset 3>"$xvfb_display_file" 2>/dev/null &
  xvfb=$!
  while [ ! -s "$xvfb_display_file" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null; then
      rm -f "$xvfb_display_file"
      echo "$(basename "$0"): Xvfb did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  # shellcheck disable=SC2034 # for the scripts that source this
  xvfb_display=":$(cat "$xvfb_display_file")"
  rm -f "$xvfb_display_file"
}

# Prints the id of the visible window with that title once it is up, within a minute, or
# nothing. A search fails when a window it lists closes under it, as apps starting and ending
# make and drop windows of their own, so it is tried again until the minute is over.
find_window() {
  find_window_tries=0
  while [ "$find_window_tries" -lt 300 ]; do
    find_window_id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    if [ -n "$find_window_id" ]; then
      echo "$find_window_id"
      return 0
    fi
    sleep 0.2
    find_window_tries=$((find_window_tries + 1))
  done
}

stop_xvfb() {
  if [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null; then
    wait "$xvfb" 2>/dev/null || true
  fi
}

# Runs the tests of a build folder, showing their output, and fails the script if one fails or
# ctest reports one as skipped; a Python test that skipped a case fails by itself, since ctest
# would count it as passed. Words after the folder go before ctest, as a command it runs under.
run_tests_without_skips() {
  tests_folder=$1
  shift
  tests_log=$(mktemp)
  {
    tests_status=0
    "$@" ctest --test-dir "$tests_folder" --output-on-failure -j "$(nproc)" || tests_status=$?
    echo "$tests_status" >"$tests_log.status"
  } | tee "$tests_log"
  tests_status=$(cat "$tests_log.status")
  tests_skipped=""
  if grep -q '(Skipped)$' "$tests_log"; then tests_skipped=yes; fi
  rm -f "$tests_log" "$tests_log.status"
  [ "$tests_status" -eq 0 ] || exit 1
  if [ -n "$tests_skipped" ]; then
    echo "Tests were skipped in $tests_folder" >&2
    exit 1
  fi
}
