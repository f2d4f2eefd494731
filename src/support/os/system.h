// The few operating-system services the core needs, behind one header.
// Each platform implements them in src/support/os/<platform>/; the build
// picks the folder, so no other core file needs to know the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

namespace pavo::os {

// Fills `out` from the system's cryptographic random source. A source that
// fails is a broken invariant: this never returns with `out` unfilled.
void FillRandom(std::span<std::uint8_t> out);

// Gives the calling thread a system-visible name (best effort).
void NameCurrentThread(std::string_view name);

// Ends the process at once through the fail-fast service; no clean-up runs.
[[noreturn]] void FailFast();

// Runs `body` on a new thread with the given stack size and waits for it.
// Fails with the system's error text when the thread cannot be started.
Result<void> RunOnThreadAndJoin(std::size_t stack_bytes, std::function<void()> body);

}  // namespace pavo::os

namespace pavo::os {

// The folder of the running executable, when the system can tell.
std::optional<std::string> ExecutableDirectory();
// Sets a variable of the process environment.
Result<void> SetEnvVar(std::string_view name, std::string_view value);

// The system's folder for temporary files, without a trailing separator,
// when the system names one that exists.
std::optional<std::string> TemporaryDirectory();
// The process's current directory, in UTF-8.
Result<std::string> CurrentDirectory();

}  // namespace pavo::os
