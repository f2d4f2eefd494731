#include "host/win32/file_drop.h"

#include <shellapi.h>

#include <atomic>
#include <utility>

#include "host/win32/webview2/sdk.h"
#include "host/win32/webview2/wide_string.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::win32 {
namespace {

class FileDropTarget final : public IDropTarget {
 public:
  FileDropTarget(HWND coordinate_window, FileDragReport report)
      : coordinate_window_(coordinate_window), report_(std::move(report)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;  // COM objects own themselves
    return left;
  }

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
  ~FileDropTarget() = default;

  HRESULT Answer(DWORD* effect) const {
    if (effect) *effect = carrying_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

  POINT Client(POINTL screen) const {
    POINT point{screen.x, screen.y};
    ScreenToClient(coordinate_window_, &point);
    return point;
  }

  std::atomic<ULONG> references_{1};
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
      paths.push_back(webview2::Narrow(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

}  // namespace pavo::win32
