#include "host/gtk/webview.h"

#include <cmath>
#include <utility>

#include "bridge/document_reset.h"
#include "bridge/invoke_transport.h"
#include "bridge/page_scripts.h"
#include "bridge/scheme_handlers.h"
#include "bridge/webview_registry.h"
#include "bridge/webview_start_url.h"
#include "context/app_context.h"
#include "host/gtk/scheme_bridge.h"
#include "host/gtk/ui_thread.h"
#include "host/gtk/user_scripts.h"
#include "host/gtk/webview_policies.h"

namespace pavo::gtk {
namespace {

// The engine's script message handler does not say which frame posted, so
// it is offered only where the sender is known: in a script world of its
// own, which no page script can enter, reached by a relay that runs in the
// top-level document only. window.ipc hands its text to that document as a
// DOM event; in a frame nothing listens, and the message is dropped without
// an answer, as a frame's web message is elsewhere. A frame cannot raise an
// event in a top-level document of another origin; one of the same origin
// can already run the top-level document's own window.ipc.
constexpr const char* kMessageHandler = "ipc";
constexpr const char* kMessageWorld = "pavo-message-channel";
constexpr const char* kPostFunction =
    "((text) => document.dispatchEvent(new CustomEvent('__SHELL_IPC_MESSAGE__', "
    "{ detail: text })))";
// Only text crosses; an object's detail would reach the relay as a copy.
constexpr const char* kRelayScript =
    "(function () {"
    " const handler = window.webkit.messageHandlers.ipc;"
    " document.addEventListener('__SHELL_IPC_MESSAGE__', function (event) {"
    " if (typeof event.detail === 'string') handler.postMessage(event.detail);"
    " });"
    "})();";

void ApplyBackground(WebKitWebView* view, const WindowSettings& settings) {
  GdkRGBA color{};
  if (settings.transparent) {
    webkit_web_view_set_background_color(view, &color);
  } else if (settings.background_color) {
    const Color& configured = *settings.background_color;
    color = {configured.red / 255.0, configured.green / 255.0, configured.blue / 255.0,
             configured.alpha == 0 ? 0.0 : 1.0};
    webkit_web_view_set_background_color(view, &color);
  }
}

}  // namespace

Result<std::unique_ptr<GtkWebview>> GtkWebview::Create(
    GtkShellWindow& window, const WindowSettings& settings,
    std::shared_ptr<const WebviewEnvironment> environment, WebContextRegistry& contexts) {
  auto webview =
      std::make_unique<GtkWebview>(Key(), window, settings, std::move(environment), contexts);
  PAVO_RETURN_IF_ERROR(webview->Build());
  return webview;
}

GtkWebview::GtkWebview(Key, GtkShellWindow& window, const WindowSettings& settings,
                       std::shared_ptr<const WebviewEnvironment> environment,
                       WebContextRegistry& contexts)
    : window_(window),
      settings_(settings),
      label_(settings.label),
      scheme_(settings.use_https_scheme ? "https" : "http"),
      start_url_(StartUrl(settings.url, PlatformFacts::Linux().addressing, scheme_)),
      environment_(std::move(environment)),
      contexts_(contexts) {}

GtkWebview::~GtkWebview() {
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  Forget();
}

Result<void> GtkWebview::Build() {
  PAVO_ASSIGN_OR_RETURN(origin_, StartOrigin(start_url_, scheme_));
  // Scripts and the message handler are in place before the web view
  // exists, so its first document already has them.
  PAVO_RETURN_IF_ERROR(AddScripts());
  PAVO_RETURN_IF_ERROR(CreateView());
  PAVO_RETURN_IF_ERROR(RegisterSchemes());
  PAVO_RETURN_IF_ERROR(ApplyPolicies());
  ApplyBackground(view_, settings_);
  Subscribe();
  SubscribeWindowEvents();
  PAVO_RETURN_IF_ERROR(TakeFileDrops());
  PAVO_RETURN_IF_ERROR(SubscribeProcessFailure());
  PAVO_RETURN_IF_ERROR(SubscribeNavigationFailure());

  gtk_container_add(GTK_CONTAINER(window_.native()), GTK_WIDGET(view_));
  HookParent();
  gtk_widget_show(GTK_WIDGET(view_));
  environment_->webviews->Add(handle_);

  PAVO_RETURN_IF_ERROR(Navigate());
  if (settings_.focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

void GtkWebview::Subscribe() {
  // The page's window.close() takes only the web view away.
  g_signal_connect(view_, "close", G_CALLBACK(OnPageClose), this);
  // The document's address and its replacement by another (ForgetDocument).
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "notify::uri", G_CALLBACK(OnUriChanged), this);
  g_signal_connect(view_, "destroy", G_CALLBACK(OnDestroy), this);
}

void GtkWebview::SubscribeWindowEvents() {
  g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(OnEnterFullscreen), this);
  g_signal_connect(view_, "leave-fullscreen", G_CALLBACK(OnLeaveFullscreen), this);
  g_signal_connect(view_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  g_signal_connect(view_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
}

void GtkWebview::HookParent() {
  parent_hook_ =
      std::make_unique<ParentWindowHook>(window_.native(), [this] { OnParentDestroyed(); });
}

void GtkWebview::OnParentDestroyed() {
  // Heard before the window destroys its children. The web view's own end
  // only asks its web process to close the page, which a page busy in a
  // loop never does: the engine would kill it seconds after the program
  // has gone. The program's web views end with their web processes (a
  // termination the program asked for, which the process failure handler
  // leaves alone).
  if (view_) webkit_web_view_terminate_web_process(view_);
}

Result<void> GtkWebview::CreateView() {
  WebKitWebContext* context = contexts_.Acquire(settings_, label_);
  GObjectPtr<WebKitSettings> engine_settings = MakeWebviewSettings(settings_);
  GObjectPtr<WebKitWebsitePolicies> policies = MakeWebsitePolicies();
  // Floating until the window takes it.
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_.get(),
      "settings", engine_settings.get(), "website-policies", policies.get(), nullptr));
  handle_ = std::make_shared<GtkWebviewHandle>(label_, window_.label(), view_);
  return {};
}

Result<void> GtkWebview::AddScripts() {
  const WebviewEnvironment& environment = *environment_;
  content_.reset(webkit_user_content_manager_new());
  g_signal_connect(content_.get(), "script-message-received::ipc", G_CALLBACK(OnWebMessage), this);
  if (!webkit_user_content_manager_register_script_message_handler_in_world(
          content_.get(), kMessageHandler, kMessageWorld)) {
    return Fail("cannot register the message handler");
  }
  AddTopFrameScript(content_.get(), kRelayScript, kMessageWorld);
  std::vector<std::string> scripts{MessageChannelScript(kPostFunction)};
  for (std::string& script : BuildWebviewScripts(
           *environment.scripts,
           WebviewScriptParams{
               window_.label(), label_, scheme_, environment.context->config.security, {}})) {
    scripts.push_back(std::move(script));
  }
  AddDocumentStartScripts(content_.get(), scripts);
  return {};
}

Result<void> GtkWebview::RegisterSchemes() {
  // The schemes themselves are registered with the web context
  // (WebContextRegistry); the web view carries their handlers.
  const WebviewEnvironment& environment = *environment_;
  AttachSchemeHandlers(view_, MakeSchemeHandlers(*origin_, label_, environment.context,
                                                 environment.tasks, environment.transport));
  return {};
}

Result<void> GtkWebview::ApplyPolicies() {
  const NavigationCheck& allow = environment_->allow_navigation;
  ApplyWebviewPolicies(view_, settings_,
                       allow ? allow : NavigationCheck([](const std::string&) { return true; }));
  return {};
}

Result<void> GtkWebview::TakeFileDrops() {
  if (!settings_.drag_drop_enabled) return {};
  drop_target_ = std::make_unique<FileDropTarget>(
      GTK_WIDGET(view_),
      [this](WindowEvent::Kind kind, std::vector<std::string> paths, double x, double y) {
        // Window client coordinates, in physical pixels like every other
        // position the window reports.
        int client_x = 0, client_y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(view_), GTK_WIDGET(window_.native()),
                                         static_cast<int>(std::lround(x)),
                                         static_cast<int>(std::lround(y)), &client_x, &client_y);
        window_.Report(WindowEvent::FileDrag(kind, window_.label(), std::move(paths),
                                             client_x * window_.scale_factor(),
                                             client_y * window_.scale_factor()));
      });
  return {};
}

Result<void> GtkWebview::SubscribeProcessFailure() {
  process_failure_ = std::make_unique<ProcessFailureHandler>(ProcessFailureHandler::Params{
      view_, window_.native(), label_, environment_->context->config.name,
      [this] {
        std::string url = handle_->current_url();
        return url.empty() ? start_url_ : url;
      },
      [this] { ForgetDocument(); }});
  return {};
}

Result<void> GtkWebview::SubscribeNavigationFailure() {
  navigation_failure_ = std::make_unique<NavigationFailureHandler>(NavigationFailureHandler::Params{
      view_, window_.native(), environment_->context->config.name});
  return {};
}

Result<void> GtkWebview::Navigate() {
  webkit_web_view_load_uri(view_, start_url_.c_str());
  return {};
}

void GtkWebview::ForgetDocument() {
  if (!handle_) return;
  auto fresh = std::make_shared<GtkWebviewHandle>(label_, window_.label(), view_);
  ReplaceDocument(*handle_, fresh, *environment_->transport, *environment_->webviews);
  handle_ = std::move(fresh);
}

// Recreate: webview_recreation.cpp.

void GtkWebview::Close() {
  if (!view_) return;
  // window.close() ends the web view only; the native window stays, empty
  // and still focused, so losing the focus with the web view is no event.
  g_signal_handlers_disconnect_by_func(view_, reinterpret_cast<gpointer>(OnFocusOut), this);
  // Destroyed from the loop rather than inside the engine's own signal.
  std::weak_ptr<GtkWebviewHandle> handle = handle_;
  PostToUiThread([handle] {
    auto alive = handle.lock();
    if (alive && alive->view()) gtk_widget_destroy(GTK_WIDGET(alive->view()));
  });
}

void GtkWebview::Forget() {
  parent_hook_.reset();
  process_failure_.reset();
  navigation_failure_.reset();
  drop_target_.reset();
  if (handle_) {
    handle_->Detach();
    environment_->webviews->Remove(label_);
    contexts_.Release(label_);
    handle_.reset();
  }
  view_ = nullptr;
}

void GtkWebview::OnWebMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
  auto* webview = static_cast<GtkWebview*>(self);
  if (!webview->handle_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  // Only the top-level document reaches the handler (see kMessageWorld): the
  // sender is that document, never a URL the message claims for itself.
  webview->environment_->transport->HandlePostedMessage(text, webview->label_,
                                                        webview->handle_->current_url());
  g_free(text);
}

void GtkWebview::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* webview = static_cast<GtkWebview*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  switch (event) {
    case WEBKIT_LOAD_STARTED: webview->handle_->SetLoadPending(true); break;
    case WEBKIT_LOAD_COMMITTED:
      // Another document: nothing bound to the one before reaches it.
      webview->ForgetDocument();
      if (webview->process_failure_) webview->process_failure_->OnDocumentCommitted();
      if (uri) webview->handle_->SetCurrentUrl(uri);
      break;
    case WEBKIT_LOAD_FINISHED:
      // A load that ends without a commit leaves the document in place, and
      // its address may have changed meanwhile (history.pushState), unheard
      // while the load was pending.
      if (uri) webview->handle_->SetCurrentUrl(uri);
      webview->handle_->SetLoadPending(false);
      break;
    case WEBKIT_LOAD_REDIRECTED: break;
  }
}

void GtkWebview::OnUriChanged(GObject* object, GParamSpec*, gpointer self) {
  auto* webview = static_cast<GtkWebview*>(self);
  // Same-document navigations (history.pushState, fragments) change the
  // URL without a load; a pending load's URL is not the document's yet
  // (the end of that load reads the address again).
  if (webview->handle_->load_pending()) return;
  if (const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(object))) {
    webview->handle_->SetCurrentUrl(uri);
  }
}

void GtkWebview::OnPageClose(WebKitWebView*, gpointer self) {
  static_cast<GtkWebview*>(self)->Close();
}

gboolean GtkWebview::OnEnterFullscreen(WebKitWebView*, gpointer self) {
  static_cast<GtkWebview*>(self)->window_.SetFullscreen(true);
  return FALSE;  // let the engine show the element full screen
}

gboolean GtkWebview::OnLeaveFullscreen(WebKitWebView*, gpointer self) {
  static_cast<GtkWebview*>(self)->window_.SetFullscreen(false);
  return FALSE;
}

gboolean GtkWebview::OnFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWebview*>(self)->window_.ReportFocus(true);
  return FALSE;
}

gboolean GtkWebview::OnFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWebview*>(self)->window_.ReportFocus(false);
  return FALSE;
}

void GtkWebview::OnDestroy(GtkWidget* widget, gpointer self) {
  g_signal_handlers_disconnect_by_data(widget, self);
  static_cast<GtkWebview*>(self)->Forget();
}

}  // namespace pavo::gtk
