// Takes file drags from other applications away from the page: while the
// host handles drops, a drag that carries a file list never reaches the
// web view; the host reports it instead as entered (paths and position),
// over (position), dropped (paths and position) and left. Drags that start
// inside the page, or carry no files, go to the page as usual.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace pavo::gtk {

class FileDropTarget {
 public:
  // Positions are relative to `widget`, in logical pixels; the caller maps
  // them to the window. `report` gets kDragEntered, kDragOver, kDropped
  // or kDragLeft.
  using Report = std::function<void(WindowEvent::Kind kind, std::vector<std::string> paths,
                                    double x, double y)>;

  FileDropTarget(GtkWidget* widget, Report report);
  ~FileDropTarget();
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

 private:
  static gboolean OnMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static gboolean OnDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void OnLeave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static void OnDataReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*,
                             guint info, guint time, gpointer self);
  static gboolean OnLeaveSettled(gpointer self);

  bool IsFileDragFromOutside(GdkDragContext* context) const;
  void Reset();

  GtkWidget* widget_;  // weak: cleared when the widget is finalized
  Report report_;
  GdkDragContext* active_ = nullptr;  // the drag being handled, compared only
  bool entered_ = false;
  bool dropping_ = false;
  double x_ = 0, y_ = 0;
  guint leave_source_ = 0;
};

}  // namespace pavo::gtk
