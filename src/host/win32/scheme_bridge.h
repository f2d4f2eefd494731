// Conversions between the runtime's web resource requests and responses and
// the bridge's HTTP records.
#pragma once

#include <cstdint>
#include <string>

#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "support/http.h"
#include "support/result.h"

namespace pavo::win32 {

// Method, URL, headers and body of an intercepted request.
Result<HttpRequest> ReadWebResourceRequest(ICoreWebView2WebResourceRequest& request);

// "Name: value" lines joined with CRLF, as the runtime takes response headers.
std::string ResponseHeaderText(const HttpHeaders& headers);

// The standard reason phrase of a status ("OK", "Bad Request", ...).
std::string ReasonPhrase(std::uint16_t status);

// A runtime response carrying `response`.
Result<webview2::ComPtr<ICoreWebView2WebResourceResponse>> MakeWebResourceResponse(
    ICoreWebView2Environment& environment, const HttpResponse& response);

}  // namespace pavo::win32
