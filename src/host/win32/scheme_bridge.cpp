/*
 * Carries requests the web view intercepts to the application's protocol handlers and their
 * answers back. AttachSchemeHandlers adds the URL filters and then the event callback. For each
 * request OnSchemeRequest picks a handler by URL prefix, copies the request into an HttpRequest,
 * takes a deferral and calls the handler with a responder. The responder goes through
 * PendingSchemeRequest, which returns to the UI thread, builds the runtime's response with
 * MakeWebResourceResponse and completes the deferral.
 */
#include "host/win32/scheme_bridge.h"

#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "host/win32/webview2/callback.h"
#include "support/os/windows/error_text.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {

using webview2::ComPtr;

namespace {

std::string Prefix(std::string_view scheme, std::string_view protocol) {
  return std::string(scheme) + "://" + std::string(protocol) + ".";
}

// Reads to the end of the stream in chunks: a body of 40000 bytes can arrive as 16384, 16384 and
// 7232. A short read alone does not end the loop.
Result<std::vector<std::uint8_t>> ReadStream(IStream& stream) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    ULONG read = 0;
    HRESULT result = stream.Read(chunk, sizeof(chunk), &read);
    if (FAILED(result)) return Fail("reading the request body failed: " + HresultText(result));
    // Appended before the end is tested, because S_FALSE can come together with the last bytes.
    bytes.insert(bytes.end(), chunk, chunk + read);
    if (result == S_FALSE || read == 0) return bytes;
  }
}

}  // namespace

// A missing URL or method, an unreadable header or a failing body stream makes the whole request
// fail, which OnSchemeRequest answers with 400.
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
  // A request whose header collection or iterator cannot be had goes on with no headers.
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
  // No content stream means an empty body, not an error.
  if (SUCCEEDED(request.get_Content(content.Put())) && content) {
    PAVO_ASSIGN_OR_RETURN(http.body, ReadStream(*content.Get()));
  }
  return http;
}

// The separator goes before each line but the first, so the text has no trailing CRLF: two headers
// give "A: 1\r\nB: 2", and none gives an empty string.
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
    // Other statuses get a coarse phrase: 302 gives "OK", 502 gives "Error".
    default: return status < 400 ? "OK" : "Error";
  }
}

Result<ComPtr<ICoreWebView2WebResourceResponse>> MakeWebResourceResponse(
    ICoreWebView2Environment& environment, const HttpResponse& response) {
  ComPtr<IStream> content;
  // An empty body leaves `content` null, so the response is created without a stream and a null
  // stream below can only mean failure.
  if (!response.body.empty()) {
    // SHCreateMemStream copies the bytes, so the stream does not depend on `response` afterwards.
    // It returns a reference the caller owns, hence Adopt.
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
std::string ProtocolFilter(std::string_view scheme, std::string_view protocol) {
  return Prefix(scheme, protocol) + "*";
}

Result<void> RegisterSchemes(ICoreWebView2& webview, std::string_view scheme,
                             std::span<const std::string_view> protocols) {
  // Null on a runtime without this interface, where the older call below is used. The newer one
  // also covers requests made by workers.
  auto webview22 = ComPtr<ICoreWebView2>(&webview).As<ICoreWebView2_22>();
  for (std::string_view protocol : protocols) {
    const std::wstring filter = Widen(ProtocolFilter(scheme, protocol));
    const auto context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
    HRESULT result =
        webview22 ? webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                        filter.c_str(), context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                  : webview.AddWebResourceRequestedFilter(filter.c_str(), context);
    // Stops at the first failure; filters added before it stay on the web view.
    PAVO_RETURN_IF_ERROR(CheckHresult("AddWebResourceRequestedFilter", result));
  }
  return {};
}

namespace {

// Takes no deferral, so it must be called while the event is still being handled. If the response
// cannot be made, none is set and the runtime goes on with the request.
void AnswerAtOnce(const SchemeRoute& route, ICoreWebView2WebResourceRequestedEventArgs& args,
                  const HttpResponse& response) {
  if (auto made = MakeWebResourceResponse(*route.environment.Get(), response)) {
    args.put_Response(made.value().Get());
  }
}

HRESULT OnSchemeRequest(const SchemeRoute& route,
                        ICoreWebView2WebResourceRequestedEventArgs& args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args.get_Request(request.Put())) || !request) return S_OK;
  LPWSTR uri = nullptr;
  if (FAILED(request->get_Uri(&uri))) return S_OK;
  const std::string url = TakeCoTaskString(uri);
  auto route_entry = std::find_if(
      route.handlers.begin(), route.handlers.end(),
      [&](const auto& entry) { return url.starts_with(Prefix(route.scheme, entry.first)); });
  if (route_entry == route.handlers.end()) return S_OK;  // not ours: the runtime goes on with it
  const auto& [protocol, handler] = *route_entry;

  auto http = ReadSchemeRequest(*request.Get());
  if (!http) {
    HttpResponse refused;
    refused.status = 400;
    AnswerAtOnce(route, args, refused);
    return S_OK;
  }
  http.value().url = ToProtocolForm(url, route.scheme, protocol);

  // Keeps the request open after this callback returns, since the handler may answer later. It is
  // taken before the handler runs, so a failure here means the handler is never called.
  ComPtr<ICoreWebView2Deferral> deferral;
  if (HRESULT result = args.GetDeferral(deferral.Put()); FAILED(result) || !deferral) {
    return FAILED(result) ? result : E_POINTER;
  }
  // The responder needs its own reference to `args`, which is otherwise only borrowed for the
  // length of the event.
  handler(std::move(http.value()),
          MakeSchemeResponder(ComPtr(&args), std::move(deferral), route.environment, route.tasks));
  return S_OK;
}

}  // namespace

Result<void> AttachSchemeHandlers(ICoreWebView2& webview, std::weak_ptr<const SchemeRoute> route) {
  auto held = route.lock();
  if (!held) return Fail("the web view's protocol route is gone");
  // These views point into the keys of the route's handlers; `held` keeps them valid until
  // RegisterSchemes returns.
  std::vector<std::string_view> protocols;
  for (const auto& entry : held->handlers) protocols.push_back(entry.first);
  PAVO_RETURN_IF_ERROR(RegisterSchemes(webview, held->scheme, protocols));
  EventRegistrationToken token{};
  return CheckHresult(
      "add_WebResourceRequested",
      webview.add_WebResourceRequested(
          webview2::WebResourceRequestedCallback::Make(
              [route = std::move(route)](ICoreWebView2*,
                                         ICoreWebView2WebResourceRequestedEventArgs* args) {
                if (!args) return E_POINTER;
                // Locked for each request, so the route stays alive while OnSchemeRequest uses it,
                // even if its owner lets go meanwhile.
                auto alive = route.lock();
                return alive ? OnSchemeRequest(*alive, *args) : S_OK;
              })
              .Get(),
          &token));
}

HttpResponder MakeSchemeResponder(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                                  ComPtr<ICoreWebView2Deferral> deferral,
                                  ComPtr<ICoreWebView2Environment> environment,
                                  std::shared_ptr<WebviewTaskQueue> tasks) {
  // Must be owned by a shared_ptr, because Answer calls shared_from_this. Copies of the responder
  // share this one request, and after the first completed answer Complete finds no deferral and
  // ignores later ones.
  auto pending = std::make_shared<PendingSchemeRequest>(std::move(args), std::move(deferral),
                                                        std::move(environment), std::move(tasks));
  return [pending](HttpResponse response) { pending->Answer(std::move(response)); };
}

}  // namespace pavo::win32
