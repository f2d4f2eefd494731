// The engine alone: a plain WebKitGTK view whose own "ipc" scheme answers
// the page's POSTs with the bytes the program sends for a refusal, built
// once. invoke_vs_bare.py runs it beside the program to see what the
// engine's custom-scheme round trip costs without any of our work.
// With --read-request it first takes from the engine what any handler of
// the invoke endpoint must read (method, URL, headers and body), which is
// engine work too: that copy shows what reading a request costs.
//
// Usage: pavo-bare-scheme-view [--read-request] <page URL>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kRefusal[] = "\"Command plugin:window|set_title not allowed by ACL\"";

void Answer(WebKitURISchemeRequest* request, const char* body, gsize length,
            const char* content_type, bool refusal) {
  static GBytes* const empty = g_bytes_new_static("", 0);
  GBytes* bytes = length ? g_bytes_new_static(body, length) : g_bytes_ref(empty);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (refusal) {
    soup_message_headers_append(headers, "Shell-Response", "error");
    soup_message_headers_append(headers, "Content-Type", content_type);
    webkit_uri_scheme_response_set_content_type(response, content_type);
  } else {
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  }
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Shell-Response");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

bool read_request = false;

// The request as a handler receives it, read and dropped.
void ReadRequest(WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::vector<std::pair<std::string, std::string>> headers;
  if (SoupMessageHeaders* fields = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        fields,
        [](const char* name, const char* value, gpointer target) {
          static_cast<decltype(headers)*>(target)->emplace_back(name, value);
        },
        &headers);
  }
  std::vector<char> body;
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[4096];
    gssize read = 0;
    while ((read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
      body.insert(body.end(), chunk, chunk + read);
    }
    g_object_unref(stream);
  }
}

void OnRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (read_request) ReadRequest(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    Answer(request, "", 0, nullptr, false);
  } else {
    Answer(request, kRefusal, sizeof kRefusal - 1, "application/json", true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int page = 1;
  if (argc > 2 && std::strcmp(argv[1], "--read-request") == 0) {
    read_request = true;
    page = 2;
  }
  if (argc <= page) return 2;
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "ipc", OnRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[page]);
  gtk_main();
  return 0;
}
