#pragma once
// Process-wide crash dump: fatal signals write a short text report beside the
// module, made new and readable by its owner alone, and end the process with
// exit code 1.

#include <csignal>
#include <cstddef>
#include <ctime>
#include <string>

#include "control/crash_clock.h"

// Installs the fatal-signal handlers (replacing earlier ones) with the dump
// folder, which ends with "/". Also gives the calling thread an alternate
// signal stack, so a stack overflow on it is still reported.
void InstallCrashDumpHandler(const std::string& moduleDirUtf8);

// Gives the calling thread an alternate signal stack (freed at thread exit).
// Threads without one still get the handler, but not after a stack overflow.
bool EnsureCrashAltStack();

// The signal handler itself: writes the dump and calls _exit(1).
[[noreturn]] void WriteCrashDump(int sig, siginfo_t* info, void* context);

// Writes the report into an open file; info and context may be null.
// Async-signal-safe. False when a write failed.
bool WriteMiniDumpFile(int fd, int sig, const siginfo_t* info, const void* context);

// "<dir>ReVerEve_YYYY_MM_DD_hh_mm_ss.dmp" for a broken-down local time; with
// a serial above 0, "..._ss_<serial>.dmp", the names a report takes while the
// ones before are taken.
std::string CrashDumpFileName(const std::string& dir, const struct tm& t, int serial = 0);

// The async-signal-safe formatter behind both: writes the name with its NUL
// into out and returns its length, or 0 when it does not fit.
std::size_t FormatCrashDumpName(char* out, std::size_t capacity, const char* dir,
                                std::size_t dirLen, const CrashTime& t, int serial = 0) noexcept;
