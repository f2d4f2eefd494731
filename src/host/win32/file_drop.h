// An OLE drop target that takes file drags (the CF_HDROP format) and
// reports them with positions in a window's client coordinates; the files
// never reach what lies under it.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/win32/webview2/com_ptr.h"

namespace pavo::win32 {

using FileDragReport =
    std::function<void(WindowEvent::Kind kind, std::vector<std::string> paths, POINT client)>;

// A drop target reporting through `report`, with positions relative to the
// client area of `coordinate_window`.
webview2::ComPtr<IDropTarget> MakeFileDropTarget(HWND coordinate_window, FileDragReport report);

// Registers `target` on every child window of `container` that belongs to
// this process. OLE registers targets only on this process's windows; a
// runtime that keeps its browser windows in a process of its own is left to
// its own drop handling there. A window of ours that already carries a drop
// target (the runtime's own) keeps it: that costs the host's drag events
// over that window, so it is skipped with a line on standard error. Returns
// the windows registered, for RevokeDropTargets.
std::vector<HWND> RegisterChildDropTargets(HWND container, IDropTarget* target);
// Takes the target off every window in `windows` and empties it.
void RevokeDropTargets(std::vector<HWND>& windows);

// The file paths a drag carries; empty when it carries no file list.
std::vector<std::string> DraggedFiles(IDataObject* data);

}  // namespace pavo::win32
