#include <windows.h>
#include <bcrypt.h>

#include <memory>
#include <string>

#include "support/fatal.h"
#include "support/os/system.h"
#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::os {
namespace {

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

}  // namespace

void FillRandom(std::span<std::uint8_t> out) {
  // ProcessPrng lives in bcryptprimitives.dll on current systems; older ones
  // (and Wine) only offer BCryptGenRandom.
  static const ProcessPrngFn process_prng = [] {
    HMODULE module = LoadLibraryW(L"bcryptprimitives.dll");
    return module ? reinterpret_cast<ProcessPrngFn>(
                        reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")))
                  : nullptr;
  }();
  if (process_prng && process_prng(out.data(), out.size())) return;
  if (BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    Fatal("the system random source failed");
  }
}

void NameCurrentThread(std::string_view name) {
  static const SetThreadDescriptionFn set_description = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<SetThreadDescriptionFn>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                  : nullptr;
  }();
  if (set_description) set_description(GetCurrentThread(), win32::Widen(name).c_str());
}

[[noreturn]] void FailFast() {
  // __fastfail(FAST_FAIL_FATAL_APP_EXIT); the system reports 0xC0000409.
  __asm__ volatile("int $0x29" : : "c"(7));
  __builtin_unreachable();
}

Result<void> RunOnThreadAndJoin(std::size_t stack_bytes, std::function<void()> body) {
  auto task = std::make_unique<std::function<void()>>(std::move(body));
  HANDLE thread = CreateThread(
      nullptr, stack_bytes,
      [](LPVOID arg) -> DWORD {
        (*static_cast<std::function<void()>*>(arg))();
        return 0;
      },
      task.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return Fail(win32::SystemErrorText(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace pavo::os

namespace pavo::os {

std::optional<std::string> ExecutableDirectory() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::nullopt;
  path.resize(slash);
  return win32::Narrow(path);
}

Result<void> SetEnvVar(std::string_view name, std::string_view value) {
  if (!SetEnvironmentVariableW(win32::Widen(name).c_str(), win32::Widen(value).c_str())) {
    return Fail(win32::SystemErrorText(GetLastError()));
  }
  return {};
}

}  // namespace pavo::os
