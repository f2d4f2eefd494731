/*
 * Makes a window an OLE drop target for files and turns drag notifications into the window's own
 * events, until the target is revoked.
 */
#include "host/win32/window_file_drop.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/win32/file_drop.h"
#include "host/win32/window.h"
#include "support/os/windows/hresult_check.h"

namespace pavo::win32 {

Result<void> RegisterWindowFileDrop(Win32ShellWindow& window) {
  HWND handle = window.handle();
  // The callback holds the window weakly, because OLE keeps the target until it is revoked and a
  // strong reference would keep the window alive as long.
  auto target = MakeFileDropTarget(
      handle, [weak = window.weak_from_this()](WindowEvent::Kind kind,
                                               std::vector<std::string> paths, POINT client) {
        auto alive = weak.lock();
        if (!alive) return;
        alive->Report(
            WindowEvent::FileDrag(kind, alive->label(), std::move(paths), client.x, client.y));
      });
  // OLE holds its own reference from here on.
  return CheckHresult("RegisterDragDrop", RegisterDragDrop(handle, target.Get()))
      .transform_error(ErrorPrefix("cannot register the window as a drop target: "));
}

void RevokeWindowFileDrop(HWND window) {
  if (window) RevokeDragDrop(window);
}

}  // namespace pavo::win32
