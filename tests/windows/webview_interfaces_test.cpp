// Microsoft's interface declarations as mingw-w64 lays them out, against the
// published vtable slots (IUnknown's three included) of the methods the host
// calls through, and the identifiers the host queries with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/win32/webview2/sdk.h"

namespace pavo::webview2 {
namespace {

// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its vtable slot.
template <typename Method>
std::size_t Slot(Method method) {
  // Such a pointer is two words, the function and an adjustment of the object pointer. Another
  // layout stops the build here instead of giving wrong slots.
  static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  // The language has no cast from a member pointer to an integer, so the bytes are copied.
  std::memcpy(words, &method, sizeof(words));
  // A non-virtual method's pointer holds the function's address, which is even, so the remainder
  // cannot be 1.
  EXPECT_EQ(words[0] % sizeof(void*), 1u) << "not a virtual method";
  // With 8-byte pointers, slot 5 is stored as 5 * 8 + 1 = 41, and (41 - 1) / 8 gives 5 again.
  return (words[0] - 1) / sizeof(void*);
}

// A COM call goes through the slot number alone. If a declaration were missing or out of order,
// the methods after it would move and calls would reach the wrong one without any compile error.
// Slots count from 0, so with IUnknown in 0 to 2 an interface's own first method is in slot 3. A
// derived interface continues its base's numbering: the controller's get_CoreWebView2 is in 25 and
// Controller2's put_DefaultBackgroundColor in 27.
TEST(WebviewInterfacesTest, MethodsSitInTheirPublishedSlots) {
  struct Case {
    const char* name;
    std::size_t slot;
    std::size_t expected;
  };
  // Slot runs while this table is being built, before any trace is set, so its "not a virtual
  // method" failure comes without the row's name.
  const Case cases[] = {
      {"ICoreWebView2::get_Settings", Slot(&ICoreWebView2::get_Settings), 3},
      {"ICoreWebView2::Navigate", Slot(&ICoreWebView2::Navigate), 5},
      {"ICoreWebView2::add_NavigationCompleted", Slot(&ICoreWebView2::add_NavigationCompleted), 15},
      {"ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
       Slot(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27},
      {"ICoreWebView2::ExecuteScript", Slot(&ICoreWebView2::ExecuteScript), 29},
      {"ICoreWebView2::add_WebMessageReceived", Slot(&ICoreWebView2::add_WebMessageReceived), 34},
      {"ICoreWebView2::remove_WindowCloseRequested",
       Slot(&ICoreWebView2::remove_WindowCloseRequested), 60},
      {"ICoreWebView2_13::get_Profile", Slot(&ICoreWebView2_13::get_Profile), 105},
      {"ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds",
       Slot(&ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds), 123},
      {"ICoreWebView2Controller::put_IsVisible", Slot(&ICoreWebView2Controller::put_IsVisible), 4},
      {"ICoreWebView2Controller::put_Bounds", Slot(&ICoreWebView2Controller::put_Bounds), 6},
      {"ICoreWebView2Controller::MoveFocus", Slot(&ICoreWebView2Controller::MoveFocus), 12},
      {"ICoreWebView2Controller::NotifyParentWindowPositionChanged",
       Slot(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
      {"ICoreWebView2Controller::Close", Slot(&ICoreWebView2Controller::Close), 24},
      {"ICoreWebView2Controller::get_CoreWebView2",
       Slot(&ICoreWebView2Controller::get_CoreWebView2), 25},
      {"ICoreWebView2Controller2::put_DefaultBackgroundColor",
       Slot(&ICoreWebView2Controller2::put_DefaultBackgroundColor), 27},
      {"ICoreWebView2Environment3::CreateCoreWebView2CompositionController",
       Slot(&ICoreWebView2Environment3::CreateCoreWebView2CompositionController), 9},
      {"ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions",
       Slot(&ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions), 20},
      {"ICoreWebView2Environment10::CreateCoreWebView2ControllerWithOptions",
       Slot(&ICoreWebView2Environment10::CreateCoreWebView2ControllerWithOptions), 21},
      {"ICoreWebView2ControllerOptions3::put_DefaultBackgroundColor",
       Slot(&ICoreWebView2ControllerOptions3::put_DefaultBackgroundColor), 10},
      {"ICoreWebView2Profile::put_PreferredColorScheme",
       Slot(&ICoreWebView2Profile::put_PreferredColorScheme), 9},
      {"ICoreWebView2Settings::put_IsStatusBarEnabled",
       Slot(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10},
      {"ICoreWebView2Settings::put_AreDevToolsEnabled",
       Slot(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
      {"ICoreWebView2Settings::put_AreDefaultContextMenusEnabled",
       Slot(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14},
      {"ICoreWebView2Settings::put_IsZoomControlEnabled",
       Slot(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18},
      {"ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled",
       Slot(&ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled), 38},
  };
  // A mismatch does not end the loop. One run shows every row that moved, and a run of rows off by
  // the same amount points to one misplaced declaration before them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.slot, c.expected);
  }
}

// QueryInterface finds an interface by its identifier alone, so a wrong one would be refused or
// answered with a different interface.
TEST(WebviewInterfacesTest, IdentifiersAreThePublishedOnes) {
  // Written out by hand so that the header's identifier is compared with an independent copy and
  // not with itself.
  constexpr GUID expected{
      0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  EXPECT_TRUE(IsEqualIID(IidOf<ICoreWebView2>(), expected));
  // Guards against IidOf giving the same identifier for every type, which the check above would
  // not notice.
  EXPECT_FALSE(IsEqualIID(IidOf<ICoreWebView2>(), IidOf<ICoreWebView2_2>()));
  // System interfaces come from the compiler's own identifiers.
  EXPECT_TRUE(IsEqualIID(IidOf<IUnknown>(), IID_IUnknown));
}

}  // namespace
}  // namespace pavo::webview2
