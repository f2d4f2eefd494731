#include "host/win32/window_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "context/shell_config.h"

namespace pavo::win32 {
namespace {

// The product's main window. No web view opens here, so its start URL plays no part.
WindowSettings MainWindowSettings() { return pavo::MainWindowSettings("about:blank"); }

TEST(WindowGeometry, LogicalToPhysicalRoundsHalvesAwayFromZero) {
  struct Case {
    double logical, scale;
    std::int32_t physical;
  };
  const Case cases[] = {{1280, 1.0, 1280}, {1280, 1.5, 1920}, {832, 1.25, 1040}, {0.5, 1.0, 1},
                        {-0.5, 1.0, -1},   {2.5, 1.0, 3},     {719.4, 1.0, 719}, {100, 1.75, 175}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logical << " x " << c.scale);
    EXPECT_EQ(ToPhysical(c.logical, c.scale), c.physical);
  }
}

TEST(WindowGeometry, LengthsClampToTheUnsignedRange) {
  EXPECT_EQ(ToPhysicalLength(-5, 1.0), 0u);
  EXPECT_EQ(ToPhysicalLength(std::nan(""), 1.0), 0u);
  EXPECT_EQ(ToPhysicalLength(1e12, 1.0), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(ToPhysicalLength(560, 1.5), 840u);
}

TEST(WindowGeometry, InnerSizeIsClampedToTheLimitsThenScaled) {
  struct Case {
    const char* name;
    double width, height, scale;
    PhysicalSize inner;
  };
  const Case cases[] = {
      {"main window at 100 %", 1280, 832, 1.0, {1280, 832}},
      {"main window at 125 %", 1280, 832, 1.25, {1600, 1040}},
      {"main window at 150 %", 1280, 832, 1.5, {1920, 1248}},
      {"below the minimum", 300, 200, 1.0, {720, 560}},
      {"below the minimum at 200 %", 300, 200, 2.0, {1440, 1120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSettings settings = MainWindowSettings();
    settings.width = c.width;
    settings.height = c.height;
    EXPECT_EQ(RequestedInnerSize(settings, c.scale), c.inner);
  }
  WindowSettings capped = MainWindowSettings();
  capped.max_width = 1000;
  EXPECT_EQ(RequestedInnerSize(capped, 1.0), (PhysicalSize{1000, 832}));
}

TEST(WindowGeometry, LimitsFollowTheScale) {
  PhysicalLimits limits = InnerSizeLimits(MainWindowSettings(), 1.5);
  ASSERT_TRUE(limits.min.has_value());
  EXPECT_EQ(*limits.min, (PhysicalSize{1080, 840}));
  EXPECT_FALSE(limits.max.has_value());
  EXPECT_FALSE(InnerSizeLimits(WindowSettings{}, 1.0).min.has_value());
}

TEST(WindowGeometry, UndecoratedFrames) {
  FrameFacts bare{/*decorated=*/false, /*shadow=*/false};
  EXPECT_EQ(FrameAround(bare), FrameInsets{});
  FrameFacts shadow{/*decorated=*/false, /*shadow=*/true};
  shadow.dpi = 144;
  shadow.build = 19045;
  auto before_rounded = FrameAround(shadow);
  ASSERT_TRUE(before_rounded.has_value());
  EXPECT_EQ(before_rounded->top, 0);
  EXPECT_GT(before_rounded->left, 0);
  EXPECT_EQ(before_rounded->left, before_rounded->right);
  EXPECT_EQ(before_rounded->left, before_rounded->bottom);
  shadow.build = 22000;
  EXPECT_EQ(FrameAround(shadow)->top, 2);  // 1.5 rounded
}

// A 1920 x 1040 work area at the origin and the frame of a common decorated
// window: 8 pixels at the sides and bottom, 31 on top.
constexpr RECT kWorkArea{0, 0, 1920, 1040};
constexpr RECT kEmptyFrame{-8, -31, 8, 8};

TEST(WindowPlacement, CentresAndPreventsOverflow) {
  struct Case {
    const char* name;
    RECT work_area;
    double scale;
    bool decorated, center;
    std::optional<PreventOverflow> overflow;
    PhysicalSize inner;
    std::optional<LogicalPosition> position;
  };
  const Case cases[] = {
      // Shadow width 16 counts for the position; the top frame for the height.
      {"centred", kWorkArea, 1.0, true, true, std::nullopt, {1280, 832}, LogicalPosition{312, 88}},
      {"centred at 200 %",
       kWorkArea,
       2.0,
       true,
       true,
       std::nullopt,
       {1280, 832},
       LogicalPosition{156, 44}},
      {"centred undecorated",
       kWorkArea,
       1.0,
       false,
       true,
       std::nullopt,
       {1280, 832},
       LogicalPosition{320, 104}},
      {"centred beyond a small work area",
       RECT{100, 50, 1124, 750},
       1.0,
       true,
       true,
       std::nullopt,
       {1280, 832},
       LogicalPosition{-36, -31}},
      {"overflow shrinks to the work area",
       RECT{100, 50, 1124, 750},
       1.0,
       true,
       false,
       PreventOverflow{true},
       {1024, 669},
       std::nullopt},
      {"overflow with a margin",
       RECT{0, 0, 1024, 700},
       1.0,
       true,
       false,
       PreventOverflow{OverflowMargin{100, 50}},
       {924, 619},
       std::nullopt},
      {"overflow off",
       RECT{0, 0, 1024, 700},
       1.0,
       true,
       false,
       PreventOverflow{false},
       {1280, 832},
       std::nullopt},
      {"overflow and centre",
       RECT{0, 0, 1024, 700},
       1.0,
       true,
       true,
       PreventOverflow{true},
       {1024, 669},
       LogicalPosition{-8, 0}},
      {"fits already",
       kWorkArea,
       1.0,
       true,
       false,
       PreventOverflow{true},
       {1280, 832},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Placement placement = PlaceOnWorkArea(
        {c.work_area, c.scale, {1280, 832}, c.decorated, kEmptyFrame, c.center, c.overflow});
    EXPECT_EQ(placement.inner, c.inner);
    ASSERT_EQ(placement.position.has_value(), c.position.has_value());
    if (c.position) {
      EXPECT_DOUBLE_EQ(placement.position->x, c.position->x);
      EXPECT_DOUBLE_EQ(placement.position->y, c.position->y);
    }
  }
}

}  // namespace
}  // namespace pavo::win32
