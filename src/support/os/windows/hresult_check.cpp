#include "support/os/windows/hresult_check.h"

#include <oleauto.h>

#include "support/os/windows/error_text.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {

std::string CallError(std::string_view operation, HRESULT result) {
  std::string message = std::string(operation) + " failed with HRESULT " + HresultText(result);
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR description = nullptr;
    if (SUCCEEDED(info->GetDescription(&description)) && description) {
      message += ": " + Narrow(description);
      SysFreeString(description);
    }
    info->Release();
  }
  return message;
}

Result<void> CheckHresult(std::string_view operation, HRESULT result) {
  if (FAILED(result)) return Fail(CallError(operation, result));
  return {};
}

}  // namespace pavo::win32
