#include "host/gtk/scheme_bridge.h"

#include <libsoup/soup.h>

#include <atomic>
#include <memory>
#include <utility>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/ui_thread.h"

namespace pavo::gtk {
namespace {

GQuark HandlersQuark() {
  static const GQuark quark = g_quark_from_static_string("pavo-scheme-handlers");
  return quark;
}

// Builds WebKit's response from the core's record. The Content-Type header
// also becomes the response's MIME type, which is what the engine renders by.
GObjectPtr<WebKitURISchemeResponse> ToSchemeResponse(const HttpResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), response.status,
                                        soup_status_get_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers.entries()) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (auto content_type = response.headers.Get("Content-Type")) {
    webkit_uri_scheme_response_set_content_type(answer.get(), std::string(*content_type).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
  return answer;
}

// One intercepted request waiting for its answer. WebKit objects are only
// touched on the UI thread: finishing is posted there, and so is the last
// unref when the final owner lets go on another thread.
class PendingSchemeRequest : public std::enable_shared_from_this<PendingSchemeRequest> {
 public:
  explicit PendingSchemeRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

  ~PendingSchemeRequest() {
    WebKitURISchemeRequest* request = request_;
    if (OnUiThread()) {
      g_object_unref(request);
    } else {
      PostToUiThread([request] { g_object_unref(request); });
    }
  }

  PendingSchemeRequest(const PendingSchemeRequest&) = delete;
  PendingSchemeRequest& operator=(const PendingSchemeRequest&) = delete;

  void Finish(HttpResponse response) {
    if (answered_.exchange(true)) return;
    // An answer given on the UI thread (a refusal, typically) finishes at
    // once, saving a loop iteration per request.
    if (OnUiThread()) {
      FinishNow(response);
      return;
    }
    PostToUiThread(
        [self = shared_from_this(), response = std::move(response)] { self->FinishNow(response); });
  }

 private:
  void FinishNow(const HttpResponse& response) {
    GObjectPtr<WebKitURISchemeResponse> answer = ToSchemeResponse(response);
    webkit_uri_scheme_request_finish_with_response(request_, answer.get());
  }

  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_ = false;
};

HttpResponse BadRequest() {
  HttpResponse response;
  response.status = 400;
  return response;
}

void FinishWithError(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

const SchemeHandler* FindHandler(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  if (!view || !scheme) return nullptr;
  auto* handlers =
      static_cast<const SchemeHandlers*>(g_object_get_qdata(G_OBJECT(view), HandlersQuark()));
  if (!handlers) return nullptr;
  auto found = handlers->find(scheme);
  return found == handlers->end() ? nullptr : &found->second;
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer /*unused*/) {
  const SchemeHandler* handler = FindHandler(request);
  if (!handler) {
    // A request from no web view of ours (a worker, a page being torn down).
    FinishWithError(request, "no handler for this request");
    return;
  }
  HttpResponder respond = MakeSchemeResponder(request);
  auto converted = ReadSchemeRequest(request);
  if (!converted) {
    respond(BadRequest());
    return;
  }
  (*handler)(std::move(converted.value()), std::move(respond));
}

Result<std::vector<std::uint8_t>> ReadAll(GInputStream* stream) {
  std::vector<std::uint8_t> body;
  std::uint8_t chunk[16384];
  for (;;) {
    GError* error = nullptr;
    gssize read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
    if (read < 0) {
      std::string message = error ? error->message : "read failed";
      if (error) g_error_free(error);
      return Fail("cannot read the request body: " + message);
    }
    if (read == 0) return body;
    body.insert(body.end(), chunk, chunk + read);
  }
}

}  // namespace

void RegisterSchemes(WebKitWebContext* context, const std::vector<std::string>& schemes) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const std::string& scheme : schemes) {
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), OnSchemeRequest, nullptr,
                                           nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
}

void AttachSchemeHandlers(WebKitWebView* view, SchemeHandlers handlers) {
  g_object_set_qdata_full(
      G_OBJECT(view), HandlersQuark(),
      std::make_unique<SchemeHandlers>(std::move(handlers)).release(),
      [](gpointer data) { std::unique_ptr<SchemeHandlers>(static_cast<SchemeHandlers*>(data)); });
}

Result<HttpRequest> ReadSchemeRequest(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!method || !uri) return Fail("request without method or URL");
  HttpRequest converted;
  converted.method = method;
  converted.url = uri;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer target) {
          static_cast<HttpHeaders*>(target)->Append(name, value);
        },
        &converted.headers);
  }
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    GObjectPtr<GInputStream> owned(stream);
    PAVO_ASSIGN_OR_RETURN(converted.body, ReadAll(stream));
  }
  return converted;
}

HttpResponder MakeSchemeResponder(WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<PendingSchemeRequest>(request);
  return [pending](HttpResponse response) { pending->Finish(std::move(response)); };
}

}  // namespace pavo::gtk
