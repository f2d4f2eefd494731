// One window's settings record, in the order of its fields. Lengths and
// positions are logical pixels; the host converts them with the monitor's
// scale factor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace pavo {

// A window's start address: an external URL, or a path under the local origin.
struct WindowUrl {
  enum class Kind { kExternal, kApplicationPath };
  Kind kind = Kind::kApplicationPath;
  std::string value = "index.html";
};

struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// preventOverflow: on (no margin) or a margin.
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { kLight, kDark };
enum class TitleBarStyle { kVisible, kTransparent, kOverlay };
enum class BackgroundThrottling { kDisabled, kSuspend, kThrottle };
enum class ScrollBarStyle { kDefault, kFluentOverlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowEffects {
  std::string description;  // not used by any configured window
};

struct WindowSettings {
  std::string label = "main";                                         // 1
  bool create = true;                                                 // 2
  WindowUrl url;                                                      // 3
  std::optional<std::string> user_agent;                              // 4  userAgent
  bool drag_drop_enabled = true;                                      // 5  dragDropEnabled
  bool center = false;                                                // 6
  std::optional<double> x;                                            // 7
  std::optional<double> y;                                            // 8
  double width = 800;                                                 // 9
  double height = 600;                                                // 10
  std::optional<double> min_width;                                    // 11 minWidth
  std::optional<double> min_height;                                   // 12 minHeight
  std::optional<double> max_width;                                    // 13 maxWidth
  std::optional<double> max_height;                                   // 14 maxHeight
  std::optional<PreventOverflow> prevent_overflow;                    // 15 preventOverflow
  bool resizable = true;                                              // 16
  bool maximizable = true;                                            // 17
  bool minimizable = true;                                            // 18
  bool closable = true;                                               // 19
  std::string title = "Pavo";                                         // 20
  bool fullscreen = false;                                            // 21
  bool focus = true;                                                  // 22
  bool focusable = true;                                              // 23
  bool transparent = false;                                           // 24
  bool maximized = false;                                             // 25
  bool visible = true;                                                // 26
  bool decorations = true;                                            // 27
  bool always_on_bottom = false;                                      // 28 alwaysOnBottom
  bool always_on_top = false;                                         // 29 alwaysOnTop
  bool visible_on_all_workspaces = false;                             // 30
  bool content_protected = false;                                     // 31
  bool skip_taskbar = false;                                          // 32
  std::optional<std::string> window_classname;                        // 33
  std::optional<Theme> theme;                                         // 34
  TitleBarStyle title_bar_style = TitleBarStyle::kVisible;            // 35
  std::optional<LogicalPosition> traffic_light_position;              // 36
  bool hidden_title = false;                                          // 37
  bool accept_first_mouse = false;                                    // 38
  std::optional<std::string> tabbing_identifier;                      // 39
  std::optional<std::string> additional_browser_args;                 // 40
  bool shadow = true;                                                 // 41
  std::optional<WindowEffects> window_effects;                        // 42
  bool incognito = false;                                             // 43
  std::optional<std::string> parent;                                  // 44
  std::optional<std::string> proxy_url;                               // 45
  bool zoom_hotkeys_enabled = false;                                  // 46
  bool browser_extensions_enabled = false;                            // 47
  bool use_https_scheme = false;                                      // 48
  std::optional<bool> devtools;                                       // 49
  std::optional<Color> background_color;                              // 50
  std::optional<BackgroundThrottling> background_throttling;          // 51
  bool javascript_disabled = false;                                   // 52
  bool allow_link_preview = true;                                     // 53
  bool disable_input_accessory_view = false;                          // 54
  std::optional<std::string> data_directory;                          // 55
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 56
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::kDefault;         // 57
  std::optional<std::string> activity_name;                           // 58
  std::optional<std::string> created_by_activity_name;                // 59
  std::optional<std::string> requested_by_scene_identifier;           // 60
  bool general_autofill_enabled = true;                               // 61
};

}  // namespace pavo
