#include "host/win32/window_file_drop.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/win32/native_window.h"
#include "host/win32/webview_file_drop.h"

namespace pavo::win32 {

Result<void> RegisterWindowFileDrop(NativeWindow& window) {
  HWND handle = window.handle();
  auto target = MakeFileDropTarget(
      handle, [weak = window.weak_from_this()](WindowEvent::Kind kind,
                                               std::vector<std::string> paths, POINT client) {
        auto alive = weak.lock();
        if (!alive) return;
        WindowEvent event{kind, alive->label()};
        event.paths = std::move(paths);
        event.drag_x = client.x;
        event.drag_y = client.y;
        alive->Report(event);
      });
  // OLE holds its own reference from here on.
  if (HRESULT result = RegisterDragDrop(handle, target.Get()); FAILED(result)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return Fail(std::string("cannot register the window as a drop target: RegisterDragDrop "
                            "failed with HRESULT ") +
                code);
  }
  return {};
}

void RevokeWindowFileDrop(HWND window) {
  if (window) RevokeDragDrop(window);
}

}  // namespace pavo::win32
