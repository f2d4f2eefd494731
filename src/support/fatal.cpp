#include "support/fatal.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "support/os/system.h"

namespace pavo {
namespace {

// Each thread's diagnostic name.
thread_local std::string tls_thread_name;

[[noreturn]] void OnTerminate() {
  // A second terminate (an exception escaping from here) must not loop.
  static thread_local bool entered = false;
  if (entered) os::FailFast();
  entered = true;
  std::exception_ptr current = std::current_exception();
  if (!current) Fatal("terminate called without an active exception");
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& error) {
    Fatal(std::string("uncaught exception: ") + error.what());
  } catch (...) {
    Fatal("uncaught exception of a type that is not std::exception");
  }
}

[[noreturn]] void OnAllocationFailure() { Fatal("memory allocation failed"); }

}  // namespace

void InstallFatalHandlers() {
  std::set_terminate(OnTerminate);
  std::set_new_handler(OnAllocationFailure);
}

void SetCurrentThreadName(std::string_view name) {
  tls_thread_name.assign(name);
  os::NameCurrentThread(name);
}

std::string_view CurrentThreadName() {
  return tls_thread_name.empty() ? std::string_view("<unnamed>") : tls_thread_name;
}

[[noreturn]] void Fatal(std::string_view message, SourceLocation where) {
  std::string_view thread = CurrentThreadName();
  std::fprintf(stderr, "fatal error in thread '%.*s' at %s:%u:%u: %.*s\n",
               static_cast<int>(thread.size()), thread.data(), where.file, where.line, where.column,
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  os::FailFast();
}

}  // namespace pavo
