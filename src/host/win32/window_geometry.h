// Sizes and positions of a window: logical (device-independent, double) to
// physical (device pixels, integer), the inner size from the settings, the
// frame around it, and centring and overflow on a monitor's work area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "context/window_settings.h"
#include "support/physical_pixels.h"

namespace pavo::win32 {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// The inner size the settings ask for, clamped to their limits, in physical
// pixels at `scale`.
PhysicalSize RequestedInnerSize(const WindowSettings& settings, double scale);

// The inner-size limits at `scale`; a missing limit stays missing.
struct PhysicalLimits {
  std::optional<PhysicalSize> min;
  std::optional<PhysicalSize> max;
};
PhysicalLimits InnerSizeLimits(const WindowSettings& settings, double scale);
// The same limits in logical pixels, as the settings give them or as they
// are changed later; a missing side has no limit.
struct LogicalLimits {
  std::optional<double> min_width, min_height, max_width, max_height;
};
LogicalLimits SizeLimitsOf(const WindowSettings& settings);
PhysicalLimits InnerSizeLimits(const LogicalLimits& limits, double scale);

// What the frame adds to each side of the inner size.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FrameInsets&) const = default;
};

// The frame of a window: for a decorated one what AdjustWindowRectEx adds
// for its styles; for an undecorated one with shadow the resize border at
// the sides and bottom and, from build 22000, the rounded scale on top;
// nothing for an undecorated one without shadow.
struct FrameFacts {
  bool decorated = true;
  bool shadow = true;
  DWORD style = 0;
  DWORD ex_style = 0;
  UINT dpi = 96;
  std::uint32_t build = 0;
};
std::optional<FrameInsets> FrameAround(const FrameFacts& facts);

// The outer size for an inner size, or nothing when the system cannot
// compute the frame.
std::optional<PhysicalSize> OuterSize(PhysicalSize inner, const FrameFacts& facts);

// Centring and overflow on one monitor. `empty_frame` is the rectangle that
// AdjustWindowRect gives for an empty client area of an overlapped window.
struct PlacementInput {
  RECT work_area{};
  double scale = 1.0;
  PhysicalSize inner;
  bool decorated = true;
  RECT empty_frame{};
  bool center = false;
  std::optional<PreventOverflow> prevent_overflow;
};
struct Placement {
  PhysicalSize inner;                       // shrunk to fit when asked
  std::optional<LogicalPosition> position;  // set when centring
};
Placement PlaceOnWorkArea(const PlacementInput& input);

}  // namespace pavo::win32
