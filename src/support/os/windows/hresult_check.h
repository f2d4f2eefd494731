// HRESULTs as results: a failing call becomes an error naming the call, its
// HRESULT and the description the callee left in the thread's error
// information, so that a sequence of calls chains with Result::and_then.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

namespace pavo::win32 {

// "<operation> failed with HRESULT 0x…", then ": <description>" when the
// thread's error information has one.
std::string CallError(std::string_view operation, HRESULT result);

// Ok when `result` succeeded, else the CallError text.
Result<void> CheckHresult(std::string_view operation, HRESULT result);

// As CheckHresult, for a call that hands back an object: a success that
// left `made` (an owner such as ComPtr, or a pointer) empty fails as
// E_POINTER. `made` is taken by reference and read only here, after the
// call that fills it, whatever order the arguments were evaluated in.
template <typename Made>
Result<void> CheckMade(std::string_view operation, HRESULT result, const Made& made) {
  return CheckHresult(operation, FAILED(result) || made ? result : E_POINTER);
}

// A step for Result::and_then that makes the call only when the chain is
// still ok: `CheckHresult(a, ...).and_then(HresultStep(b, [&] { return ...; }))`.
template <typename Call>
auto HresultStep(std::string_view operation, Call call) {
  return [operation, call = std::move(call)]() -> Result<void> {
    return CheckHresult(operation, call());
  };
}

}  // namespace pavo::win32
