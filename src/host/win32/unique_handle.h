// Owners of Win32 handles: each closes its handle exactly once, with the
// function the system documents for that kind of handle.
#pragma once

#include <windows.h>

#include <utility>

namespace pavo::win32 {

template <typename Handle, typename Closer>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives up ownership without closing (for handles the system has already
  // destroyed, or that a callee now owns).
  Handle release() { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) {
    if (handle_) Closer{}(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

struct WindowCloser {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
struct IconCloser {
  void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
struct ModuleCloser {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
struct RegistryKeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
struct GdiObjectCloser {
  void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
struct KernelHandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

using UniqueWindow = UniqueHandle<HWND, WindowCloser>;
using UniqueIcon = UniqueHandle<HICON, IconCloser>;
using UniqueModule = UniqueHandle<HMODULE, ModuleCloser>;
using UniqueRegistryKey = UniqueHandle<HKEY, RegistryKeyCloser>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiObjectCloser>;
using UniqueRegion = UniqueHandle<HRGN, GdiObjectCloser>;
using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleCloser>;

// A function exported by a system DLL that may be missing on older systems,
// looked up once by name or by ordinal.
template <typename Function>
Function LookUpExport(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}
template <typename Function>
Function LookUpExport(HMODULE module, WORD ordinal) {
  return LookUpExport<Function>(module, MAKEINTRESOURCEA(ordinal));
}

}  // namespace pavo::win32
