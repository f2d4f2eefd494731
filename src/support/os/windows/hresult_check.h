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
// left `made` null fails as E_POINTER.
Result<void> CheckMade(std::string_view operation, HRESULT result, const void* made);

// A step for Result::and_then that makes the call only when the chain is
// still ok: `CheckHresult(a, ...).and_then(HresultStep(b, [&] { return ...; }))`.
template <typename Call>
auto HresultStep(std::string_view operation, Call call) {
  return [operation, call = std::move(call)]() -> Result<void> {
    return CheckHresult(operation, call());
  };
}

}  // namespace pavo::win32
