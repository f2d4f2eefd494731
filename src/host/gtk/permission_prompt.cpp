#include "host/gtk/permission_prompt.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/site_permissions.h"
#include "host/gtk/gobject_ptr.h"

namespace pavo::gtk {
namespace {

constexpr const char* kStoreKey = "pavo-site-permissions";
constexpr const char* kQuestionKey = "pavo-permission-question";

SitePermissionStore* StoreOf(WebKitWebView* view) {
  return static_cast<SitePermissionStore*>(
      g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), kStoreKey));
}

// What a request asks for, in the store's kinds; `remembered` is false for
// what is asked each time (sharing the screen).
struct Wanted {
  std::vector<SitePermission> kinds;
  std::string what;  // "use your camera", for the question
  bool remembered = true;
};

std::optional<Wanted> WantedBy(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return Wanted{{SitePermission::kNotifications}, "show notifications"};
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return Wanted{{SitePermission::kGeolocation}, "know your location"};
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      return Wanted{{}, "see and share your screen", false};
    }
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) {
      return Wanted{{SitePermission::kMicrophone, SitePermission::kCamera},
                    "use your microphone and camera"};
    }
    if (audio) return Wanted{{SitePermission::kMicrophone}, "use your microphone"};
    if (video) return Wanted{{SitePermission::kCamera}, "use your camera"};
  }
  return std::nullopt;
}

// The one question up for a web view.
struct Question {
  GObjectPtr<WebKitPermissionRequest> request;
  WebKitWebView* view;
  SitePermissionStore* store;
  std::string origin;
  Wanted wanted;
  bool answered = false;
};

void Settle(Question& question, bool allow, bool remember) {
  if (question.answered) return;
  question.answered = true;
  if (allow) {
    webkit_permission_request_allow(question.request.get());
  } else {
    webkit_permission_request_deny(question.request.get());
  }
  if (!remember || !question.wanted.remembered) return;
  for (SitePermission kind : question.wanted.kinds) {
    auto saved = question.store->Remember(question.origin, kind,
                                          allow ? SiteAnswer::kAllow : SiteAnswer::kBlock);
    // The answer holds for this request either way; only memory is lost.
    if (!saved)
      std::fprintf(stderr, "permission answer not remembered: %s\n", saved.error().c_str());
  }
}

void OnQuestionAnswered(GtkDialog* dialog, gint response, gpointer data) {
  auto& question = *static_cast<Question*>(data);
  // Allow and Block are remembered; dismissing the question blocks this
  // request only.
  Settle(question, response == GTK_RESPONSE_ACCEPT,
         response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void OnQuestionGone(GtkWidget*, gpointer data) {
  // With its window, or answered: Block for this request when unanswered.
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  Settle(*question, false, false);
  if (question->view) {
    g_object_remove_weak_pointer(G_OBJECT(question->view),
                                 reinterpret_cast<gpointer*>(&question->view));
    g_object_set_data(G_OBJECT(question->view), kQuestionKey, nullptr);
  }
}

void Ask(WebKitWebView* view, WebKitPermissionRequest* request, SitePermissionStore* store,
         std::string origin, Wanted wanted, const std::string& app_name) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "Allow %s to %s?", origin.c_str(), wanted.what.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog), "%s",
      wanted.remembered ? (app_name + " remembers your answer for this site.").c_str()
                        : "The site asks again next time.");
  gtk_window_set_title(GTK_WINDOW(dialog), (app_name + ": permission").c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Block", GTK_RESPONSE_REJECT, "_Allow",
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);

  auto question = std::make_unique<Question>(
      Question{Retain(request), view, store, std::move(origin), std::move(wanted)});
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&question->view));
  g_object_set_data(G_OBJECT(view), kQuestionKey, question.get());
  g_signal_connect(dialog, "response", G_CALLBACK(OnQuestionAnswered), question.get());
  // The dialog owns the question from here.
  g_signal_connect(dialog, "destroy", G_CALLBACK(OnQuestionGone), question.release());
  gtk_widget_show_all(dialog);
}

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                             gpointer app_name) {
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    // As the Windows runtime: allowed, and Esc gives the pointer back.
    webkit_permission_request_allow(request);
    return TRUE;
  }
  SitePermissionStore* store = StoreOf(view);
  const char* uri = webkit_web_view_get_uri(view);
  const std::optional<std::string> origin = uri ? SiteOriginOf(uri) : std::nullopt;
  if (!store || !origin) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // Device names follow an allowed microphone or camera, unasked.
    const bool allowed = store->Find(*origin, SitePermission::kMicrophone) == SiteAnswer::kAllow ||
                         store->Find(*origin, SitePermission::kCamera) == SiteAnswer::kAllow;
    allowed ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
    return TRUE;
  }
  std::optional<Wanted> wanted = WantedBy(request);
  if (!wanted || g_object_get_data(G_OBJECT(view), kQuestionKey)) {
    // Clipboard reading, storage access, media plug-ins and anything new are
    // refused; so is a second question while one is up.
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (wanted->remembered) {
    bool all_allowed = true;
    for (SitePermission kind : wanted->kinds) {
      const auto answer = store->Find(*origin, kind);
      if (answer == SiteAnswer::kBlock) {
        webkit_permission_request_deny(request);
        return TRUE;
      }
      all_allowed = all_allowed && answer == SiteAnswer::kAllow;
    }
    if (all_allowed) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  Ask(view, request, store, *origin, std::move(*wanted),
      *static_cast<const std::string*>(app_name));
  return TRUE;
}

// navigator.permissions.query, answered from the remembered answers for
// the origin that asks (a frame's own); kinds the store does not keep are
// left to the engine.
gboolean OnQueryPermissionState(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer) {
  const std::string_view name = webkit_permission_state_query_get_name(query);
  std::optional<SitePermission> kind;
  for (SitePermission candidate : {SitePermission::kNotifications, SitePermission::kGeolocation,
                                   SitePermission::kMicrophone, SitePermission::kCamera}) {
    if (SitePermissionName(candidate) == name) kind = candidate;
  }
  SitePermissionStore* store = StoreOf(view);
  if (!kind || !store) return FALSE;
  gchar* text =
      webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query));
  const std::optional<std::string> origin = text ? SiteOriginOf(text) : std::nullopt;
  g_free(text);
  const auto answer = origin ? store->Find(*origin, *kind) : std::nullopt;
  webkit_permission_state_query_finish(query, !answer ? WEBKIT_PERMISSION_STATE_PROMPT
                                              : answer == SiteAnswer::kAllow
                                                  ? WEBKIT_PERMISSION_STATE_GRANTED
                                                  : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

GList* SecurityOrigins(const std::vector<std::string>& origins) {
  GList* list = nullptr;
  for (const std::string& origin : origins) {
    list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return list;
}

void OnInitializeNotifications(WebKitWebContext* context, gpointer) {
  auto* store = static_cast<SitePermissionStore*>(g_object_get_data(G_OBJECT(context), kStoreKey));
  if (!store) return;
  GList* allowed =
      SecurityOrigins(store->Origins(SitePermission::kNotifications, SiteAnswer::kAllow));
  GList* blocked =
      SecurityOrigins(store->Origins(SitePermission::kNotifications, SiteAnswer::kBlock));
  webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

void AttachSitePermissions(WebKitWebContext* context, std::string path) {
  g_object_set_data_full(
      G_OBJECT(context), kStoreKey,
      std::make_unique<SitePermissionStore>(SitePermissionStore::Open(std::move(path))).release(),
      [](gpointer data) {
        std::unique_ptr<SitePermissionStore>(static_cast<SitePermissionStore*>(data));
      });
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(OnInitializeNotifications), nullptr);
}

void ConnectPermissionPrompt(WebKitWebView* view, std::string app_name) {
  g_signal_connect_data(
      view, "permission-request", G_CALLBACK(OnPermissionRequest),
      std::make_unique<std::string>(std::move(app_name)).release(),
      [](gpointer data, GClosure*) {
        std::unique_ptr<std::string>(static_cast<std::string*>(data));
      },
      GConnectFlags{});
  g_signal_connect(view, "query-permission-state", G_CALLBACK(OnQueryPermissionState), nullptr);
}

}  // namespace pavo::gtk
