// The top-level window's own OLE drop target for files. It takes the drags
// over whatever part of the window its web view does not cover and reports
// them as the window's events (positions in client coordinates). UI thread
// only; OLE must be initialised on it.
#pragma once

#include <windows.h>

#include "support/result.h"

namespace pavo::win32 {

class Win32ShellWindow;

// Fails with the HRESULT of RegisterDragDrop.
Result<void> RegisterWindowFileDrop(Win32ShellWindow& window);

// While the window still exists (it is being destroyed): OLE lets go of the
// target. Nothing happens when none is registered.
void RevokeWindowFileDrop(HWND window);

}  // namespace pavo::win32
