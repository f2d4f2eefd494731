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

// The file paths a drag carries; empty when it carries no file list.
std::vector<std::string> DraggedFiles(IDataObject* data);

}  // namespace pavo::win32
