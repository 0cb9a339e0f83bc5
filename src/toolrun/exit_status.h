#pragma once

// How a run of DatDesk's dat tool ends, as its exit status: what the tool returns and what the
// window words its outcome from.
namespace toolrun {

inline constexpr int kDatWritten = 0;
// Something was left out, and the log says what; or the log could not be written, and standard
// error says so.
inline constexpr int kDatWrittenWithProblems = 1;
// Bad switches, a source without games or that cannot be read, a dat that cannot be written,
// another run writing the same dat, a lock that cannot be taken.
inline constexpr int kNothingWritten = 2;

// A run stopped by signal N on Linux ends with 128 + N, as a shell reports it.
constexpr int StoppedBySignal(int signal) { return 128 + signal; }
// On Windows every way to stop a run (Ctrl+C, Ctrl+Break, the console closed) ends it with
// this: there the requests carry no signal number.
inline constexpr int kStoppedOnWindows = 130;

// The stop signals' numbers on Linux: SIGHUP, SIGINT and SIGTERM.
inline constexpr int kSighup = 1;
inline constexpr int kSigint = 2;
inline constexpr int kSigterm = 15;

// A run stopped over the channel ends as on SIGTERM on Linux, and as on Ctrl+C on Windows.
#ifdef _WIN32
inline constexpr int kStoppedOverChannel = kStoppedOnWindows;
#else
inline constexpr int kStoppedOverChannel = StoppedBySignal(kSigterm);
#endif

// Whether a run ended as DatDesk's own tool does when it is stopped, on either system.
constexpr bool IsStoppedStatus(int status) {
  return status == kStoppedOnWindows || status == StoppedBySignal(kSigint) ||
         status == StoppedBySignal(kSigterm) || status == StoppedBySignal(kSighup);
}

// What DatDesk makes a tool end with when it ends it on Windows, as Task Manager does.
inline constexpr int kEndedFromOutsideOnWindows = 1;

}  // namespace toolrun
