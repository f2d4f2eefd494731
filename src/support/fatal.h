// The fatal path: one diagnostic on standard error, then immediate
// termination without clean-up. Used for broken invariants and failed
// start-up steps, never for failures a caller can handle.
#pragma once

#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace pavo {

// Where a fatal error was raised. std::source_location where the library
// has it (GCC); the builtins behind it elsewhere (clang with an older
// library, which lacks it).
struct SourceLocation {
  const char* file;
  unsigned line;
  unsigned column;
#if defined(__cpp_lib_source_location)
  static constexpr SourceLocation Current(
      std::source_location here = std::source_location::current()) {
    return {here.file_name(), here.line(), here.column()};
  }
#else
  static constexpr SourceLocation Current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#endif
};

// Names the calling thread for diagnostics (and for the system where it can).
void SetCurrentThreadName(std::string_view name);
// The name given with SetCurrentThreadName, or "main"/"<unnamed>".
std::string_view CurrentThreadName();

// Writes "thread '<name>' at <file>:<line>: <message>" and terminates the
// process at once through the platform's fail-fast service.
[[noreturn]] void Fatal(std::string_view message, SourceLocation where = SourceLocation::Current());

// Sends every other unexpected ending through Fatal as well: an exception
// that nothing catches (std::terminate) and an allocation that cannot be
// satisfied (the new handler). Installed once, first thing in the process.
void InstallFatalHandlers();

}  // namespace pavo
