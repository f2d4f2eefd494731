#include <windows.h>
#include <bcrypt.h>

#include <memory>
#include <string>

#include "support/fatal.h"
#include "support/os/system.h"

namespace pavo::os {
namespace {

using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string SystemErrorText(DWORD code) {
  char* buffer = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text = length ? std::string(buffer, length) : "error " + std::to_string(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text + " (os error " + std::to_string(code) + ")";
}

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
  if (set_description) set_description(GetCurrentThread(), Widen(name).c_str());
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
  if (!thread) return Fail(SystemErrorText(GetLastError()));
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
  int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

Result<void> SetEnvVar(std::string_view name, std::string_view value) {
  if (!SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str())) {
    return Fail(SystemErrorText(GetLastError()));
  }
  return {};
}

}  // namespace pavo::os
