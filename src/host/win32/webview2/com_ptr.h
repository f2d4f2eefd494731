// Owns one reference to a COM object.
#pragma once

#include <unknwn.h>

#include <type_traits>
#include <utility>

#include "host/win32/webview2/sdk.h"

namespace pavo::webview2 {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to `ptr`.
  explicit ComPtr(T* ptr) : ptr_(ptr) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.ptr_) {}
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  // From a pointer to an implementing class or a derived interface.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(ComPtr<U> other) : ptr_(other.Detach()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Adopts a reference the caller already owns (as returned by out
  // parameters and factory functions).
  static ComPtr Adopt(T* ptr) {
    ComPtr owner;
    owner.ptr_ = ptr;
    return owner;
  }

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // For out parameters: releases the current object first.
  T** Put() {
    Reset();
    return &ptr_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  T* Detach() { return std::exchange(ptr_, nullptr); }
  void Reset() {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }

  // QueryInterface for U; empty when the object does not implement it.
  template <typename U>
  ComPtr<U> As() const {
    ComPtr<U> result;
    if (ptr_) ptr_->QueryInterface(IidOf<U>(), result.PutVoid());
    return result;
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace pavo::webview2
