#include "host/win32/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/win32/dpi.h"

namespace pavo::win32 {
namespace {

constexpr std::uint32_t kDefaultInnerWidth = 800;
constexpr std::uint32_t kDefaultInnerHeight = 600;
constexpr std::uint32_t kFirstRoundedCornerBuild = 22000;

// The outer size of an inner length, saturating rather than wrapping.
std::uint32_t Grow(std::uint32_t inner, int frame) {
  std::int64_t outer = static_cast<std::int64_t>(inner) + frame;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(outer, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

PhysicalSize RequestedInnerSize(const WindowSettings& settings, double scale) {
  auto clamp = [](double value, const std::optional<double>& low,
                  const std::optional<double>& high) {
    if (high) value = std::min(value, *high);
    if (low) value = std::max(value, *low);
    return value;
  };
  if (!(settings.width > 0) || !(settings.height > 0)) {
    return {kDefaultInnerWidth, kDefaultInnerHeight};
  }
  return {
      ToPhysicalLength(clamp(settings.width, settings.min_width, settings.max_width), scale),
      ToPhysicalLength(clamp(settings.height, settings.min_height, settings.max_height), scale)};
}

PhysicalLimits InnerSizeLimits(const WindowSettings& settings, double scale) {
  return InnerSizeLimits(SizeLimitsOf(settings), scale);
}

LogicalLimits SizeLimitsOf(const WindowSettings& settings) {
  return {settings.min_width, settings.min_height, settings.max_width, settings.max_height};
}

PhysicalLimits InnerSizeLimits(const LogicalLimits& settings, double scale) {
  PhysicalLimits limits;
  if (settings.min_width || settings.min_height) {
    limits.min = PhysicalSize{ToPhysicalLength(settings.min_width.value_or(0), scale),
                              ToPhysicalLength(settings.min_height.value_or(0), scale)};
  }
  if (settings.max_width || settings.max_height) {
    constexpr double kNoLimit = std::numeric_limits<std::uint32_t>::max();
    limits.max = PhysicalSize{ToPhysicalLength(settings.max_width.value_or(kNoLimit), scale),
                              ToPhysicalLength(settings.max_height.value_or(kNoLimit), scale)};
  }
  return limits;
}

std::optional<FrameInsets> FrameAround(const FrameFacts& facts) {
  if (facts.decorated) {
    RECT rect{0, 0, 0, 0};
    if (!AdjustWindowRectForDpi(rect, facts.style, facts.ex_style, facts.dpi)) return std::nullopt;
    return FrameInsets{-rect.left, -rect.top, rect.right, rect.bottom};
  }
  if (!facts.shadow) return FrameInsets{};
  int border =
      SystemMetricForDpi(SM_CXFRAME, facts.dpi) + SystemMetricForDpi(SM_CXPADDEDBORDER, facts.dpi);
  int top = facts.build >= kFirstRoundedCornerBuild
                ? static_cast<int>(std::lround(ScaleForDpi(facts.dpi)))
                : 0;
  return FrameInsets{border, top, border, border};
}

std::optional<PhysicalSize> OuterSize(PhysicalSize inner, const FrameFacts& facts) {
  auto frame = FrameAround(facts);
  if (!frame) return std::nullopt;
  return PhysicalSize{Grow(inner.width, frame->left + frame->right),
                      Grow(inner.height, frame->top + frame->bottom)};
}

Placement PlaceOnWorkArea(const PlacementInput& input) {
  Placement placement{input.inner, std::nullopt};
  std::int64_t outer_width = input.inner.width;
  std::int64_t outer_height = input.inner.height;
  std::int64_t shadow_width = 0;
  if (input.decorated) {
    shadow_width = input.empty_frame.right - input.empty_frame.left;
    outer_height += -input.empty_frame.top;
  }
  const std::int64_t area_width = input.work_area.right - input.work_area.left;
  const std::int64_t area_height = input.work_area.bottom - input.work_area.top;

  bool overflow = input.prevent_overflow.has_value();
  OverflowMargin margin;
  if (overflow) {
    if (const auto* on = std::get_if<bool>(&*input.prevent_overflow)) {
      overflow = *on;
    } else {
      margin = std::get<OverflowMargin>(*input.prevent_overflow);
    }
  }
  if (overflow) {
    const std::int64_t limit_width = area_width - margin.width;
    const std::int64_t limit_height = area_height - margin.height;
    if (outer_width > limit_width) {
      std::int64_t excess = outer_width - limit_width;
      placement.inner.width = static_cast<std::uint32_t>(
          std::max<std::int64_t>(0, static_cast<std::int64_t>(placement.inner.width) - excess));
      outer_width = limit_width;
    }
    if (outer_height > limit_height) {
      std::int64_t excess = outer_height - limit_height;
      placement.inner.height = static_cast<std::uint32_t>(
          std::max<std::int64_t>(0, static_cast<std::int64_t>(placement.inner.height) - excess));
      outer_height = limit_height;
    }
  }
  if (input.center) {
    std::int64_t x = (area_width - (outer_width + shadow_width)) / 2 + input.work_area.left;
    std::int64_t y = (area_height - outer_height) / 2 + input.work_area.top;
    placement.position =
        LogicalPosition{static_cast<double>(x) / input.scale, static_cast<double>(y) / input.scale};
  }
  return placement;
}

}  // namespace pavo::win32
