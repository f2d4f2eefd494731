#include "support/fatal.h"

#include <cstdio>
#include <string>

#include "support/os/system.h"

namespace pavo {
namespace {

// Each thread's diagnostic name.
thread_local std::string tls_thread_name;

}  // namespace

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
