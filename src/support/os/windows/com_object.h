// Reference counting and QueryInterface for the COM objects the program (and
// its test stand-in) implements, and the identifiers they answer to.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

// COM interfaces have no virtual destructor: objects are released, never
// deleted through an interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::win32 {

// The identifier of a COM interface: mingw-w64's __uuidof, or a
// specialisation where the declaration carries none (webview2/sdk.h).
template <typename Interface>
struct InterfaceId {
  static const IID& Get() { return __uuidof(Interface); }
};

template <typename Interface>
const IID& IidOf() {
  return InterfaceId<Interface>::Get();
}

// An object deriving from `Bases` (interfaces, or classes implementing
// them). It owns itself: it starts with one reference, and the last Release
// deletes it. IUnknown answers with the first base; every other identifier
// is looked up by the object's Find.
template <typename... Bases>
class ComObject : public Bases... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(First()) : Find(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // This object as the interface `iid`, or null when it has none.
  virtual void* Find(REFIID iid) = 0;

  // For Find: this object as the first of `Interfaces` whose identifier is
  // `iid`, or null.
  template <typename... Interfaces>
  void* AsOneOf(REFIID iid) {
    void* found = nullptr;
    ((found = IsEqualIID(iid, IidOf<Interfaces>()) ? static_cast<Interfaces*>(this) : nullptr) ||
     ...);
    return found;
  }

 private:
  template <typename Head, typename...>
  struct FirstOf {
    using Type = Head;
  };
  auto* First() { return static_cast<typename FirstOf<Bases...>::Type*>(this); }

  std::atomic<ULONG> references_{1};
};

}  // namespace pavo::win32

#pragma GCC diagnostic pop
