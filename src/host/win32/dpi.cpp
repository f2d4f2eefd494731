#include "host/win32/dpi.h"

#include "host/win32/unique_handle.h"

namespace pavo::win32 {
namespace {

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int awareness);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int type, UINT* x, UINT* y);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

constexpr int kProcessPerMonitorDpiAware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
constexpr int kMonitorEffectiveDpi = 0;        // MDT_EFFECTIVE_DPI

HMODULE User32() { return GetModuleHandleW(L"user32.dll"); }

// shcore.dll is loaded on first use and stays for the process's lifetime.
HMODULE Shcore() {
  static const HMODULE shcore = LoadLibraryW(L"shcore.dll");
  return shcore;
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  UINT dpi = screen ? static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX)) : kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi ? dpi : kBaseDpi;
}

}  // namespace

DpiAwareness DeclareDpiAwareness() {
  if (auto set_context = LookUpExport<SetProcessDpiAwarenessContextFn>(
          User32(), "SetProcessDpiAwarenessContext")) {
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return DpiAwareness::kPerMonitorV2;
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return DpiAwareness::kPerMonitor;
    return DpiAwareness::kUnaware;
  }
  if (auto set_awareness =
          LookUpExport<SetProcessDpiAwarenessFn>(Shcore(), "SetProcessDpiAwareness")) {
    return SUCCEEDED(set_awareness(kProcessPerMonitorDpiAware)) ? DpiAwareness::kPerMonitorShcore
                                                                : DpiAwareness::kUnaware;
  }
  return SetProcessDPIAware() ? DpiAwareness::kSystem : DpiAwareness::kUnaware;
}

double ScaleForDpi(UINT dpi) { return dpi ? static_cast<double>(dpi) / kBaseDpi : 1.0; }

UINT WindowDpi(HWND window) {
  static const auto get_dpi = LookUpExport<GetDpiForWindowFn>(User32(), "GetDpiForWindow");
  UINT dpi = get_dpi ? get_dpi(window) : 0;
  return dpi ? dpi : SystemDpi();
}

UINT MonitorDpi(HMONITOR monitor) {
  static const auto get_dpi = LookUpExport<GetDpiForMonitorFn>(Shcore(), "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (monitor && get_dpi && SUCCEEDED(get_dpi(monitor, kMonitorEffectiveDpi, &x, &y)) && x)
    return x;
  return SystemDpi();
}

bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD ex_style, UINT dpi) {
  static const auto adjust =
      LookUpExport<AdjustWindowRectExForDpiFn>(User32(), "AdjustWindowRectExForDpi");
  if (adjust) return adjust(&rect, style, FALSE, ex_style, dpi);
  return AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const auto metric =
      LookUpExport<GetSystemMetricsForDpiFn>(User32(), "GetSystemMetricsForDpi");
  if (metric) return metric(index, dpi);
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

}  // namespace pavo::win32
