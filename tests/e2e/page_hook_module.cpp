// Test-only GTK module, loaded into the unchanged program through
// GTK_MODULES. It lets the end-to-end suite see what only the inside of
// the process knows and run script where no test page can: in the local
// origin's placeholder page, which carries no script of ours.
//
// Environment:
//   PAVO_E2E_EVENTS        file that receives one line per event:
//                          "load-finished <uri>", "page-title <title>" when a
//                          document's title changes, "local-result <json>",
//                          "webview-destroyed", "drag-signal <name>" for each
//                          drag signal that reaches a web view
//   PAVO_E2E_LOCAL_SCRIPT  body of an async function, run in every top-level
//                          document of the "shell" scheme once it has
//                          loaded; it returns a text, written as local-result
//   PAVO_E2E_CONSOLE       when set, every document's console messages go to
//                          the program's standard output
//
// Where no outside tool can reach a window (a Wayland session), signals
// stand in for the window manager and the tools that read windows:
//   SIGUSR1  closes every top-level window as its close button does
//   SIGUSR2  writes "window <title>|<width>x<height>" (the inner size) for
//            each top-level window, asks it to shrink to 1 x 1, and a
//            moment later writes "window-shrunk <width>x<height>"
// and "window-destroyed" is written when a window that held a web view goes.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void WriteEvent(const std::string& line) {
  const char* path = g_getenv("PAVO_E2E_EVENTS");
  if (!path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

void OnLocalResult(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    WriteEvent(std::string("local-result {\"script-error\": \"") + (error ? error->message : "") +
               "\"}");
    if (error) g_error_free(error);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  WriteEvent(std::string("local-result ") + text);
  g_free(text);
  g_object_unref(value);
}

void OnDestroy(GtkWidget*, gpointer) { WriteEvent("webview-destroyed"); }

void OnWindowDestroyed(GtkWidget*, gpointer) { WriteEvent("window-destroyed"); }

std::vector<GtkWindow*> ShownWindows() {
  std::vector<GtkWindow*> windows;
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window))) windows.push_back(window);
  }
  g_list_free(all);
  return windows;
}

// The inner size: the allocation of the window's content (the web view).
std::string InnerSize(GtkWindow* window) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (!child) return "empty";
  return std::to_string(gtk_widget_get_allocated_width(child)) + "x" +
         std::to_string(gtk_widget_get_allocated_height(child));
}

gboolean OnCloseSignal(gpointer) {
  for (GtkWindow* window : ShownWindows()) gtk_window_close(window);
  return G_SOURCE_CONTINUE;
}

gboolean ReportShrunk(gpointer) {
  for (GtkWindow* window : ShownWindows()) WriteEvent("window-shrunk " + InnerSize(window));
  return G_SOURCE_REMOVE;
}

gboolean OnFactsSignal(gpointer) {
  for (GtkWindow* window : ShownWindows()) {
    const char* title = gtk_window_get_title(window);
    WriteEvent(std::string("window ") + (title ? title : "") + "|" + InnerSize(window));
    gtk_window_resize(window, 1, 1);
  }
  g_timeout_add(1000, ReportShrunk, nullptr);
  return G_SOURCE_CONTINUE;
}

void OnTitle(GObject* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  if (title && *title) WriteEvent(std::string("page-title ") + title);
}

gboolean OnLoadChanged(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  if (!g_object_get_data(G_OBJECT(view), "pavo-e2e-seen")) {
    g_object_set_data(G_OBJECT(view), "pavo-e2e-seen", GINT_TO_POINTER(1));
    g_signal_connect(view, "destroy", G_CALLBACK(OnDestroy), nullptr);
    g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), nullptr);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(top))
      g_signal_connect(top, "destroy", G_CALLBACK(OnWindowDestroyed), nullptr);
    if (g_getenv("PAVO_E2E_CONSOLE")) {
      webkit_settings_set_enable_write_console_messages_to_stdout(
          webkit_web_view_get_settings(view), TRUE);
    }
  }
  if (static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1])) != WEBKIT_LOAD_FINISHED) {
    return TRUE;
  }
  const char* uri = webkit_web_view_get_uri(view);
  WriteEvent(std::string("load-finished ") + (uri ? uri : ""));
  const char* script = g_getenv("PAVO_E2E_LOCAL_SCRIPT");
  if (script && uri && g_str_has_prefix(uri, "shell:")) {
    webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr,
                                                   nullptr, OnLocalResult, nullptr);
  }
  return TRUE;  // stay installed
}

gboolean OnDragSignal(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer) {
  if (count > 0 && WEBKIT_IS_WEB_VIEW(g_value_get_object(&values[0]))) {
    WriteEvent(std::string("drag-signal ") + g_signal_name(hint->signal_id));
  }
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  gpointer view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                             OnLoadChanged, nullptr, nullptr);
  for (const char* name : {"drag-motion", "drag-drop", "drag-data-received"}) {
    g_signal_add_emission_hook(g_signal_lookup(name, GTK_TYPE_WIDGET), 0, OnDragSignal, nullptr,
                               nullptr);
  }
  g_type_class_unref(view_class);
  g_unix_signal_add(SIGUSR1, OnCloseSignal, nullptr);
  g_unix_signal_add(SIGUSR2, OnFactsSignal, nullptr);
}
