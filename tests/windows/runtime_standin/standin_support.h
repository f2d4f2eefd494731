// Shared pieces of the runtime stand-in: its call log, its message-queue
// scheduler (completions and events arrive later, on the caller's thread,
// while it pumps messages, as the runtime's do) and a small COM object base.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "support/os/windows/com_object.h"
#include "support/os/windows/wide_text.h"
#include "unimplemented.h"

// COM interfaces have no virtual destructor: objects are released, never
// deleted through an interface, and a destructor would take a vtable slot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::standin {

using webview2::ComPtr;

// One line per call, appended to the file named by PAVO_STANDIN_LOG (or
// standard output). Texts are escaped so that every record is one line.
void Log(std::string_view line);
std::string Escape(std::string_view text);
using win32::Widen;
// Null reads as empty.
inline std::string Narrow(LPCWSTR text) { return text ? win32::Narrow(text) : std::string(); }
inline LPWSTR CoTaskCopy(std::string_view text) { return win32::CoTaskStringCopy(Widen(text)); }

// Runs `task` later on the thread that loaded the stand-in.
void Schedule(std::function<void()> task);

// IUnknown for an object implementing one chain of interfaces whose most
// derived member is `Top`; `Implements` names the identifiers it answers.
// Every method the object does not define answers E_NOTIMPL (the generated
// Unimplemented<Top>).
template <typename Top>
class Object : public win32::ComObject<Unimplemented<Top>> {
 protected:
  virtual bool Implements(REFIID iid) const = 0;

 private:
  void* Find(REFIID iid) final { return Implements(iid) ? static_cast<Top*>(this) : nullptr; }
};

template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
  return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

template <typename... Interfaces>
bool AnyOf(REFIID iid) {
  return (IsEqualIID(iid, win32::IidOf<Interfaces>()) || ...);
}

}  // namespace pavo::standin

#pragma GCC diagnostic pop
