#include "host/gtk/downloads.h"

#include <errno.h>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "host/gtk/known_folders.h"
#include "support/download_name.h"

namespace pavo::gtk {
namespace {

constexpr const char* kSaverKey = "pavo-download-saver";
constexpr std::string_view kPartialSuffix = ".part";
// Numbers tried before a download gives up on a name.
constexpr unsigned kMaxNumber = 9999;

bool Exists(const std::string& path) {
  GStatBuf status;
  return g_lstat(path.c_str(), &status) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  gchar* joined = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  std::string result(joined);
  g_free(joined);
  return result;
}

// Moves `from` to `to` unless something is already there.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that flag: a second link fails just as safely.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  g_unlink(from.c_str());
  return true;
}

}  // namespace

struct DownloadSaver::Transfer {
  DownloadSaver* saver;
  std::string folder;
  std::string name;  // the final file's name
  std::string final_path;
  std::string partial_path;
  bool failed = false;
};

DownloadSaver::~DownloadSaver() {
  if (notice_) {
    g_signal_handlers_disconnect_by_data(notice_, this);
    gtk_widget_destroy(notice_);
  }
}

void DownloadSaver::Attach(WebKitWebContext* context, std::string app_name) {
  // Owned by the context from here.
  DownloadSaver* saver = std::make_unique<DownloadSaver>(std::move(app_name)).release();
  g_object_set_data_full(G_OBJECT(context), kSaverKey, saver, [](gpointer data) {
    std::unique_ptr<DownloadSaver>(static_cast<DownloadSaver*>(data));
  });
  g_signal_connect(context, "download-started", G_CALLBACK(OnStarted), saver);
}

void DownloadSaver::OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  auto transfer = std::make_unique<Transfer>();
  transfer->saver = static_cast<DownloadSaver*>(self);
  Transfer* raw = transfer.get();
  // The first handler owns the record; all of them end with the download.
  g_signal_connect_data(
      download, "decide-destination", G_CALLBACK(OnDecideDestination), transfer.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<Transfer>(static_cast<Transfer*>(data)); },
      GConnectFlags{});
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), raw);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), raw);
}

gboolean DownloadSaver::OnDecideDestination(WebKitDownload* download, gchar* suggested,
                                            gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  std::string folder = LinuxKnownFolders()[BaseDirectory::kDownload];
  g_mkdir_with_parents(folder.c_str(), 0700);
  transfer.saver->Reserve(transfer, folder, SafeDownloadName(suggested ? suggested : ""));
  if (transfer.final_path.empty()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, FALSE);
  gchar* uri = g_filename_to_uri(transfer.partial_path.c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void DownloadSaver::Reserve(Transfer& transfer, const std::string& folder,
                            const std::string& name) {
  transfer.folder = folder;
  for (unsigned number = 0; number <= kMaxNumber; ++number) {
    std::string candidate_name = NumberedDownloadName(name, number);
    std::string candidate = Join(folder, candidate_name);
    std::string partial = candidate + std::string(kPartialSuffix);
    if (reserved_.count(candidate) || Exists(candidate) || Exists(partial)) continue;
    reserved_.insert(candidate);
    transfer.name = std::move(candidate_name);
    transfer.final_path = std::move(candidate);
    transfer.partial_path = std::move(partial);
    return;
  }
}

void DownloadSaver::Release(const Transfer& transfer) { reserved_.erase(transfer.final_path); }

void DownloadSaver::OnFailed(WebKitDownload* download, GError* error, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  transfer.failed = true;
  if (transfer.final_path.empty()) return;
  // Whatever arrived stays under the partial name only, and goes.
  g_unlink(transfer.partial_path.c_str());
  transfer.saver->Release(transfer);
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    return;
  transfer.saver->Announce(download, "The download of “" + transfer.name + "” failed",
                           error && error->message ? error->message : "");
}

void DownloadSaver::OnFinished(WebKitDownload* download, gpointer data) {
  auto& transfer = *static_cast<Transfer*>(data);
  if (transfer.failed || transfer.final_path.empty()) return;
  DownloadSaver& saver = *transfer.saver;
  saver.Release(transfer);
  // Something may have taken the name meanwhile: the next free number.
  std::string base_name = transfer.name;
  for (unsigned number = 0; number <= kMaxNumber; ++number) {
    if (number > 0) {
      transfer.name = NumberedDownloadName(base_name, number);
      transfer.final_path = Join(transfer.folder, transfer.name);
      if (saver.reserved_.count(transfer.final_path)) continue;
    }
    if (MoveWithoutReplacing(transfer.partial_path, transfer.final_path)) {
      saver.Announce(download, "Saved “" + transfer.name + "”", "in " + transfer.folder);
      return;
    }
    if (errno != EEXIST) break;
  }
  g_unlink(transfer.partial_path.c_str());
  saver.Announce(download, "The download of “" + base_name + "” could not be saved",
                 "in " + transfer.folder);
}

void DownloadSaver::Announce(WebKitDownload* download, const std::string& headline,
                             const std::string& detail) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  GtkWindow* parent = top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  if (!notice_) {
    notice_ = gtk_message_dialog_new(parent, GtkDialogFlags{}, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                     "%s", headline.c_str());
    gtk_window_set_title(GTK_WINDOW(notice_), (app_name_ + ": download").c_str());
    g_signal_connect(notice_, "response", G_CALLBACK(OnNoticeAnswered), nullptr);
    g_signal_connect(notice_, "destroy", G_CALLBACK(OnNoticeDestroyed), this);
  } else {
    g_object_set(notice_, "text", headline.c_str(), nullptr);
  }
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(notice_), "%s", detail.c_str());
  gtk_widget_show_all(notice_);
}

void DownloadSaver::OnNoticeAnswered(GtkDialog* notice, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(notice));
}

void DownloadSaver::OnNoticeDestroyed(GtkWidget*, gpointer self) {
  static_cast<DownloadSaver*>(self)->notice_ = nullptr;
}

}  // namespace pavo::gtk
