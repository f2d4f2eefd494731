#include "host/win32/scheme_bridge.h"

#include <shlwapi.h>

#include "support/os/windows/error_text.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {

using webview2::ComPtr;

namespace {

Result<std::vector<std::uint8_t>> ReadStream(IStream& stream) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    ULONG read = 0;
    HRESULT result = stream.Read(chunk, sizeof(chunk), &read);
    if (FAILED(result)) return Fail("reading the request body failed: " + HresultText(result));
    bytes.insert(bytes.end(), chunk, chunk + read);
    if (result == S_FALSE || read == 0) return bytes;
  }
}

}  // namespace

Result<HttpRequest> ReadSchemeRequest(ICoreWebView2WebResourceRequest& request) {
  HttpRequest http;
  LPWSTR text = nullptr;
  if (HRESULT result = request.get_Uri(&text); FAILED(result)) {
    return Fail("the request has no URL: " + HresultText(result));
  }
  http.url = TakeCoTaskString(text);
  text = nullptr;
  if (HRESULT result = request.get_Method(&text); FAILED(result)) {
    return Fail("the request has no method: " + HresultText(result));
  }
  http.method = TakeCoTaskString(text);

  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (SUCCEEDED(request.get_Headers(headers.Put())) && headers &&
      SUCCEEDED(headers->GetIterator(iterator.Put())) && iterator) {
    BOOL has = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      if (FAILED(iterator->GetCurrentHeader(&name, &value))) {
        return Fail("a request header cannot be read");
      }
      http.headers.Append(TakeCoTaskString(name), TakeCoTaskString(value));
      BOOL next = FALSE;
      if (FAILED(iterator->MoveNext(&next)) || !next) break;
    }
  }

  ComPtr<IStream> content;
  if (SUCCEEDED(request.get_Content(content.Put())) && content) {
    PAVO_ASSIGN_OR_RETURN(http.body, ReadStream(*content.Get()));
  }
  return http;
}

std::string ResponseHeaderText(const HttpHeaders& headers) {
  std::string text;
  for (const auto& [name, value] : headers.entries()) {
    if (!text.empty()) text += "\r\n";
    text += name + ": " + value;
  }
  return text;
}

std::string ReasonPhrase(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return status < 400 ? "OK" : "Error";
  }
}

Result<ComPtr<ICoreWebView2WebResourceResponse>> MakeWebResourceResponse(
    ICoreWebView2Environment& environment, const HttpResponse& response) {
  ComPtr<IStream> content;
  if (!response.body.empty()) {
    content = ComPtr<IStream>::Adopt(
        SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
    if (!content) return Fail("no memory for the response body");
  }
  const std::wstring reason = Widen(ReasonPhrase(response.status));
  const std::wstring headers = Widen(ResponseHeaderText(response.headers));
  ComPtr<ICoreWebView2WebResourceResponse> created;
  HRESULT result = environment.CreateWebResourceResponse(
      content.Get(), response.status, reason.c_str(), headers.c_str(), created.Put());
  if (FAILED(result) || !created) {
    return Fail("CreateWebResourceResponse failed: " + HresultText(result));
  }
  return created;
}
namespace {

std::string Prefix(std::string_view scheme, std::string_view protocol) {
  return std::string(scheme) + "://" + std::string(protocol) + ".";
}

}  // namespace

std::string ProtocolFilter(std::string_view scheme, std::string_view protocol) {
  return Prefix(scheme, protocol) + "*";
}

std::optional<std::string_view> MatchProtocol(std::string_view url, std::string_view scheme,
                                              std::span<const std::string_view> protocols) {
  for (std::string_view protocol : protocols) {
    if (url.starts_with(Prefix(scheme, protocol))) return protocol;
  }
  return std::nullopt;
}

std::string ToProtocolForm(std::string_view url, std::string_view scheme,
                           std::string_view protocol) {
  const std::string prefix = Prefix(scheme, protocol);
  const std::string replacement = std::string(protocol) + "://";
  std::string result;
  std::size_t from = 0;
  for (std::size_t found = url.find(prefix); found != std::string_view::npos;
       found = url.find(prefix, from)) {
    result.append(url.substr(from, found - from));
    result += replacement;
    from = found + prefix.size();
  }
  result.append(url.substr(from));
  return result;
}

std::string ToWebviewForm(std::string_view url, std::string_view scheme,
                          std::span<const std::string_view> protocols) {
  for (std::string_view protocol : protocols) {
    const std::string own_prefix = std::string(protocol) + "://";
    if (url.starts_with(own_prefix)) {
      return Prefix(scheme, protocol) + std::string(url.substr(own_prefix.size()));
    }
  }
  return std::string(url);
}

Result<void> RegisterSchemes(ICoreWebView2& webview, std::string_view scheme,
                             std::span<const std::string_view> protocols) {
  auto webview22 = ComPtr<ICoreWebView2>(&webview).As<ICoreWebView2_22>();
  for (std::string_view protocol : protocols) {
    const std::wstring filter = Widen(ProtocolFilter(scheme, protocol));
    const auto context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
    HRESULT result =
        webview22 ? webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                        filter.c_str(), context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                  : webview.AddWebResourceRequestedFilter(filter.c_str(), context);
    PAVO_RETURN_IF_ERROR(CheckHresult("AddWebResourceRequestedFilter", result));
  }
  return {};
}

HttpResponder MakeSchemeResponder(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                                  ComPtr<ICoreWebView2Deferral> deferral,
                                  ComPtr<ICoreWebView2Environment> environment,
                                  std::shared_ptr<WebviewTaskQueue> tasks) {
  auto pending = std::make_shared<PendingAnswer>(std::move(args), std::move(deferral),
                                                 std::move(environment), std::move(tasks));
  return [pending](HttpResponse response) { pending->Answer(std::move(response)); };
}

}  // namespace pavo::win32
