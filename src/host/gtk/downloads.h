// Downloads of a web context: each file is saved in the user's Downloads
// folder under a name of its own (a numbered one when the name is taken, so
// no existing file is ever replaced or removed), written under a partial
// name until it is complete, and announced to the user in a notice over
// the window that started it. A failed download leaves nothing behind.
#pragma once

#include <webkit2/webkit2.h>

#include <set>
#include <string>

namespace pavo::gtk {

class DownloadSaver {
 public:
  explicit DownloadSaver(std::string app_name) : app_name_(std::move(app_name)) {}
  DownloadSaver(const DownloadSaver&) = delete;
  DownloadSaver& operator=(const DownloadSaver&) = delete;
  ~DownloadSaver();

  // Handles every download of `context` for as long as the context lives;
  // the context then owns the saver.
  static void Attach(WebKitWebContext* context, std::string app_name);

 private:
  struct Transfer;

  static void OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested,
                                      gpointer transfer);
  static void OnFailed(WebKitDownload* download, GError* error, gpointer transfer);
  static void OnFinished(WebKitDownload* download, gpointer transfer);

  // Chooses the final and the partial path in `folder`, both free and
  // neither held by another transfer.
  void Reserve(Transfer& transfer, const std::string& folder, const std::string& name);
  void Release(const Transfer& transfer);
  void Announce(WebKitDownload* download, const std::string& headline, const std::string& detail);
  static void OnNoticeAnswered(GtkDialog* notice, gint, gpointer);
  static void OnNoticeDestroyed(GtkWidget*, gpointer self);

  std::string app_name_;
  std::set<std::string> reserved_;  // final paths of transfers under way
  // One notice at a time: a page that downloads again and again updates it
  // rather than opening window after window.
  GtkWidget* notice_ = nullptr;
};

}  // namespace pavo::gtk
