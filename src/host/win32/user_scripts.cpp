#include "host/win32/user_scripts.h"

#include "host/win32/webview2/callback.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {

Result<void> AddDocumentStartScripts(ICoreWebView2& webview,
                                     const std::vector<std::string>& scripts) {
  for (const std::string& script : scripts) {
    PAVO_RETURN_IF_ERROR(CheckHresult(
        "AddScriptToExecuteOnDocumentCreated",
        webview.AddScriptToExecuteOnDocumentCreated(
            Widen(script).c_str(), webview2::AddScriptCompletedCallback::Make(nullptr).Get())));
  }
  return {};
}

}  // namespace pavo::win32
