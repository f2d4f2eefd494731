// DPI: the process's awareness, declared once at start-up, and the per-window
// and per-monitor queries, each with the fallbacks older systems (and Wine)
// need. 96 DPI is a scale factor of 1.
#pragma once

#include <windows.h>

namespace pavo::win32 {

inline constexpr UINT kBaseDpi = 96;

// Which declaration took effect; the first that succeeds wins.
enum class DpiAwareness {
  kPerMonitorV2,      // SetProcessDpiAwarenessContext, per-monitor v2
  kPerMonitor,        // the same call, per-monitor
  kPerMonitorShcore,  // SetProcessDpiAwareness, per-monitor
  kSystem,            // SetProcessDPIAware
  kUnaware,           // every call failed or was missing
};

// Declares the process DPI-aware. Failures are not fatal: the process then
// runs with whatever awareness the system gives it.
DpiAwareness DeclareDpiAwareness();

double ScaleForDpi(UINT dpi);
UINT WindowDpi(HWND window);
UINT MonitorDpi(HMONITOR monitor);
// Grows a client rectangle to the window rectangle for these styles at `dpi`.
bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD ex_style, UINT dpi);
int SystemMetricForDpi(int index, UINT dpi);

}  // namespace pavo::win32
