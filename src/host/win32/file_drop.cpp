#include "host/win32/file_drop.h"

#include <shellapi.h>

#include <cstdio>
#include <utility>

#include "host/win32/webview2/sdk.h"
#include "support/os/windows/com_object.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::win32 {
namespace {

class FileDropTarget final : public ComObject<IDropTarget> {
 public:
  FileDropTarget(HWND coordinate_window, FileDragReport report)
      : coordinate_window_(coordinate_window), report_(std::move(report)) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point,
                                      DWORD* effect) override {
    std::vector<std::string> paths = DraggedFiles(data);
    carrying_files_ = !paths.empty();
    if (carrying_files_) report_(WindowEvent::Kind::kDragEntered, std::move(paths), Client(point));
    return Answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
    if (carrying_files_) report_(WindowEvent::Kind::kDragOver, {}, Client(point));
    return Answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (carrying_files_) report_(WindowEvent::Kind::kDragLeft, {}, POINT{});
    carrying_files_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    if (carrying_files_) report_(WindowEvent::Kind::kDropped, DraggedFiles(data), Client(point));
    HRESULT result = Answer(effect);
    carrying_files_ = false;
    return result;
  }

 private:
  ~FileDropTarget() override = default;
  void* Find(REFIID iid) override { return AsOneOf<IDropTarget>(iid); }

  HRESULT Answer(DWORD* effect) const {
    if (effect) *effect = carrying_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

  POINT Client(POINTL screen) const {
    POINT point{screen.x, screen.y};
    ScreenToClient(coordinate_window_, &point);
    return point;
  }

  const HWND coordinate_window_;
  const FileDragReport report_;
  bool carrying_files_ = false;
};

}  // namespace

webview2::ComPtr<IDropTarget> MakeFileDropTarget(HWND coordinate_window, FileDragReport report) {
  return webview2::ComPtr<IDropTarget>::Adopt(
      new FileDropTarget(coordinate_window, std::move(report)));
}

std::vector<std::string> DraggedFiles(IDataObject* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return paths;
  if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
      paths.push_back(Narrow(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

std::vector<HWND> RegisterChildDropTargets(HWND container, IDropTarget* target) {
  struct Registration {
    IDropTarget* target;
    std::vector<HWND> windows;
  } registration{target, {}};
  EnumChildWindows(
      container,
      [](HWND child, LPARAM data) -> BOOL {
        auto* pending = reinterpret_cast<Registration*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(child, &process);
        if (process != GetCurrentProcessId()) return TRUE;
        if (HRESULT result = RegisterDragDrop(child, pending->target); FAILED(result)) {
          const std::string error = CallError("RegisterDragDrop", result);
          std::fprintf(stderr, "web view child window skipped for file drops: %s\n", error.c_str());
          return TRUE;
        }
        pending->windows.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&registration));
  return std::move(registration.windows);
}

void RevokeDropTargets(std::vector<HWND>& windows) {
  for (HWND window : windows) RevokeDragDrop(window);
  windows.clear();
}

}  // namespace pavo::win32
