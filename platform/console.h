// Console output and console break handling. Output is binary: the bytes
// given are written as they are, each call as one whole write, so a reader on
// a pipe sees every line complete and in order.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qb::platform {

// Writes the bytes to standard output at once. A failed write is ignored
// (a closed pipe does not end the process).
void ConsoleWrite(std::string_view bytes);

// Writes the content followed by CR LF.
void ConsoleWriteLine(std::string_view content);

// Sends console output to sink instead of standard output (tests); an empty
// function restores standard output.
void SetConsoleSink(std::function<void(std::string_view)> sink);

// A console break handler runs when the user presses Ctrl+C, closes the
// terminal or the process is asked to terminate (SIGINT, SIGHUP, SIGTERM).
// It runs inside the signal handler and must only do what is safe there
// (write, _exit). A handler that returns lets the process end with exit code 0.
using TConsoleBreakHandler = void (*)(int signal);
void InstallConsoleBreakHandler(TConsoleBreakHandler handler);

}  // namespace qb::platform
