#include "host/gtk/file_drop.h"

#include <memory>

namespace pavo::gtk {
namespace {

GdkAtom UriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

// Local paths of the file URIs in the selection; other URIs are no files.
std::vector<std::string> FilePaths(GtkSelectionData* selection) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

FileDropTarget::FileDropTarget(GtkWidget* widget, Report report)
    : widget_(widget), report_(std::move(report)) {
  g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  // Connected before the web view's own handlers run (they are class
  // handlers, which run last), so a handled drag stops here.
  g_signal_connect(widget_, "drag-motion", G_CALLBACK(OnMotion), this);
  g_signal_connect(widget_, "drag-drop", G_CALLBACK(OnDrop), this);
  g_signal_connect(widget_, "drag-leave", G_CALLBACK(OnLeave), this);
  g_signal_connect(widget_, "drag-data-received", G_CALLBACK(OnDataReceived), this);
}

FileDropTarget::~FileDropTarget() {
  if (leave_source_) g_source_remove(leave_source_);
  if (widget_) {
    g_signal_handlers_disconnect_by_data(widget_, this);
    g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  }
}

bool FileDropTarget::IsFileDragFromOutside(GdkDragContext* context) const {
  // A drag with a source widget started in this process: the page's own.
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == UriListAtom()) return true;
  }
  return false;
}

void FileDropTarget::Reset() {
  active_ = nullptr;
  entered_ = false;
  dropping_ = false;
}

gboolean FileDropTarget::OnMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                  guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->active_ && !target->IsFileDragFromOutside(context)) return FALSE;
  if (target->leave_source_) {
    g_source_remove(target->leave_source_);
    target->leave_source_ = 0;
  }
  target->x_ = x;
  target->y_ = y;
  if (context != target->active_) {
    target->Reset();
    target->active_ = context;
    // The paths come with the data; "entered" is reported when it arrives.
    gtk_drag_get_data(widget, context, UriListAtom(), time);
  } else if (target->entered_) {
    target->report_(WindowEvent::Kind::kDragOver, {}, x, y);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean FileDropTarget::OnDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->active_) return FALSE;
  if (target->leave_source_) {
    g_source_remove(target->leave_source_);
    target->leave_source_ = 0;
  }
  target->x_ = x;
  target->y_ = y;
  target->dropping_ = true;
  gtk_drag_get_data(widget, context, UriListAtom(), time);
  return TRUE;
}

void FileDropTarget::OnLeave(GtkWidget* widget, GdkDragContext* context, guint, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->active_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends "leave" right before "drop" as well; a drop that follows at
  // once cancels this.
  if (!target->leave_source_) target->leave_source_ = g_idle_add(OnLeaveSettled, target);
}

gboolean FileDropTarget::OnLeaveSettled(gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  target->leave_source_ = 0;
  if (target->entered_) target->report_(WindowEvent::Kind::kDragLeft, {}, target->x_, target->y_);
  target->Reset();
  return G_SOURCE_REMOVE;
}

void FileDropTarget::OnDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* selection, guint, guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (context != target->active_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths = FilePaths(selection);
  if (!target->entered_) {
    target->entered_ = true;
    target->report_(WindowEvent::Kind::kDragEntered, paths, target->x_, target->y_);
  }
  if (target->dropping_) {
    target->report_(WindowEvent::Kind::kDropped, std::move(paths), target->x_, target->y_);
    gtk_drag_finish(context, TRUE, FALSE, time);
    target->Reset();
  }
}

}  // namespace pavo::gtk
