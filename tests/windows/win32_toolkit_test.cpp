// The Win32 toolkit that the host and the runtime stand-in share: text
// conversion with its one rule for text that is not well formed, the error
// texts, the HRESULT checks and the COM object base.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "support/os/windows/com_object.h"
#include "support/os/windows/error_text.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::win32 {
namespace {

// Text that survives the round trip unchanged.
struct RoundTripCase {
  const char* name;
  // Strings with a length, not character pointers: the row with a NUL inside would otherwise be
  // cut off after its first letter.
  std::string utf8;
  std::wstring utf16;
};

// A wide character is 16 bits on Windows, so scalars above U+FFFF take two units. For U+1F600,
// subtracting 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
// 0x200, give 0xDE00. U+FFFF and U+10FFFF are the last scalars that fit in one unit and in two.
const RoundTripCase kRoundTrips[] = {
    {"empty", "", L""},
    {"ASCII", "invoke ipc://localhost/", L"invoke ipc://localhost/"},
    {"NUL inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    {"BMP", "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5", L"\u00E9\u20AC\u65E5"},
    {"last BMP scalar", "\xEF\xBF\xBF", L"\uFFFF"},
    {"astral", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
    {"last scalar", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
    {"mixed", "a\xF0\x9F\x98\x80\xC3\xA9z", L"a\xD83D\xDE00\u00E9z"},
};

TEST(WideText, WellFormedTextRoundTrips) {
  for (const RoundTripCase& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
    EXPECT_EQ(Narrow(c.utf16), c.utf8);
  }
}

// U+FFFD in UTF-8 and UTF-16.
const std::string kReplacement8 = "\xEF\xBF\xBD";
// Both constants stand above the tables that concatenate them, because objects in one source file
// are initialised in the order of their definitions.
const std::wstring kReplacement16 = L"\uFFFD";

// Tested in one direction only: once a surrogate has been replaced, the original cannot be
// recovered.
struct NarrowCase {
  const char* name;
  std::wstring utf16;
  std::string utf8;
};

// Every unpaired surrogate becomes one U+FFFD; its neighbours are kept.
const NarrowCase kUnpairedSurrogates[] = {
    {"lone high", L"a\xD800z", "a" + kReplacement8 + "z"},
    {"lone low", L"a\xDC00z", "a" + kReplacement8 + "z"},
    {"high at the end", L"x\xD83D", "x" + kReplacement8},
    {"low at the start", L"\xDE00x", kReplacement8 + "x"},
    {"low before high", L"\xDE00\xD83D", kReplacement8 + kReplacement8},
    {"two highs then a low", L"\xD83D\xD83D\xDE00", kReplacement8 + "\xF0\x9F\x98\x80"},
};

// The last row checks that a lone high surrogate does not swallow the unit after it: the first
// D83D is replaced, and the second still pairs with DE00 to give U+1F600.
TEST(WideText, UnpairedSurrogatesBecomeReplacementCharacters) {
  for (const NarrowCase& c : kUnpairedSurrogates) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Narrow(c.utf16), c.utf8);
  }
}

struct WidenCase {
  const char* name;
  std::string utf8;
  std::wstring utf16;
};

// Each maximal invalid subpart becomes one U+FFFD.
const WidenCase kInvalidUtf8[] = {
    {"stray continuation", "a\x80z", L"a" + kReplacement16 + L"z"},
    {"byte never used", "\xFF", kReplacement16},
    {"truncated sequence", "\xE2\x82", kReplacement16},
    {"truncated at the end", "ok\xF0\x9F\x98", L"ok" + kReplacement16},
    {"overlong slash", "\xC0\xAF", kReplacement16 + kReplacement16},
    {"encoded surrogate", "\xED\xA0\x80", kReplacement16 + kReplacement16 + kReplacement16},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80",
     kReplacement16 + kReplacement16 + kReplacement16 + kReplacement16},
    {"lead then ASCII", "\xC3(x", kReplacement16 + L"(x"},
};

// How many replacements come out depends on where a sequence stops being possible. E2 82 is a
// valid beginning, so it counts as one. After ED the next byte may be at most 9F, so in ED A0 80
// each byte counts by itself and gives three. After F4 the limit is 8F, so F4 90 80 80 gives four.
// In C3 followed by a bracket only C3 is lost, and the bracket stays.
TEST(WideText, InvalidUtf8BecomesReplacementCharacters) {
  for (const WidenCase& c : kInvalidUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Widen(c.utf8), c.utf16);
  }
}

// The copy is not freed here, because TakeCoTaskString takes it over. Null is allowed and reads as
// empty, so callers need no check for a string that was never set.
TEST(WideText, TaskAllocatorStringsRoundTrip) {
  LPWSTR copy = CoTaskStringCopy(L"h\u00E9llo \xD83D\xDE00");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(TakeCoTaskString(copy), "h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_EQ(TakeCoTaskString(nullptr), "");
}

// The wording of a message depends on the system's language, so only its surroundings are checked:
// there is some text before the code, the code is in decimal, and the line break that Windows puts
// at the end of its messages is gone.
TEST(ErrorText, SystemErrorsNameTheirCode) {
  const std::string known = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(known.ends_with(" (os error 2)")) << known;
  EXPECT_GT(known.size(), std::string(" (os error 2)").size()) << known;
  EXPECT_EQ(known.find_first_of("\r\n"), std::string::npos) << known;

  // A code without a message still says which it was.
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "error (os error 805306367)");
}

// Leading zeros are kept, and failures, which are negative as HRESULT values, print as unsigned. A
// Win32 error is wrapped with 0x80070000, so access denied, code 5, reads 0x80070005.
TEST(ErrorText, HresultsAreEightHexadecimalDigits) {
  struct Case {
    HRESULT result;
    const char* text;
  };
  for (const Case& c : {Case{S_OK, "0x00000000"}, Case{S_FALSE, "0x00000001"},
                        Case{E_FAIL, "0x80004005"}, Case{E_POINTER, "0x80004003"},
                        Case{HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "0x80070005"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HresultText(c.result), c.text);
  }
}

TEST(HresultCheck, SuccessesPassAndFailuresNameTheCall) {
  // Clears the thread's error object. A description left there by earlier code would be appended
  // to the message expected below.
  SetErrorInfo(0, nullptr);
  EXPECT_TRUE(CheckHresult("put_Thing", S_OK).ok());
  // S_FALSE counts as success: the check is on the sign of the HRESULT, not on equality with S_OK.
  EXPECT_TRUE(CheckHresult("put_Thing", S_FALSE).ok());
  auto failed = CheckHresult("put_Thing", E_FAIL);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "put_Thing failed with HRESULT 0x80004005");
}

// Sets up an error object as a failing COM method would leave it, then checks that its description
// follows the code after a colon. The object belongs to the thread, so a failure has to be checked
// on the thread that made the call.
TEST(HresultCheck, FailuresCarryTheThreadsErrorDescription) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  // The parameter is declared non-const, hence the cast.
  create->SetDescription(const_cast<LPOLESTR>(L"the runtime is gone"));
  IErrorInfo* info = nullptr;
  // SetErrorInfo wants the reading interface, which the same object offers beside the creating
  // one.
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  create->Release();
  ASSERT_EQ(SetErrorInfo(0, info), S_OK);
  // SetErrorInfo holds its own reference, so both of the test's references can be given up.
  info->Release();

  auto failed = CheckHresult("Navigate", E_ABORT);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Navigate failed with HRESULT 0x80004004: the runtime is gone");
}

// S_OK with a null object is reported as E_POINTER, 0x80004003, so callers can use the object
// after one check. A failing HRESULT keeps its own code even when the pointer is not null.
TEST(HresultCheck, ASuccessWithoutItsObjectFails) {
  SetErrorInfo(0, nullptr);
  int object = 0;
  const int* none = nullptr;
  EXPECT_TRUE(CheckMade("get_Settings", S_OK, &object).ok());
  auto empty = CheckMade("get_Settings", S_OK, none);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "get_Settings failed with HRESULT 0x80004003");
  auto failed = CheckMade("get_Settings", E_NOINTERFACE, &object);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "get_Settings failed with HRESULT 0x80004002");
}

TEST(HresultCheck, TheObjectIsReadAfterTheCallThatMakesIt) {
  // The out parameter and the call are arguments of one expression; the
  // check must see what the call left, whichever was evaluated first.
  int object = 0;
  // Null until get has run. A copy taken too early would carry this null and turn the success into
  // a failure.
  int* made = nullptr;
  auto get = [&](int** out) {
    *out = &object;
    return S_OK;
  };
  EXPECT_TRUE(CheckMade("get_CoreWebView2", get(&made), made).ok());
}

TEST(HresultCheck, AChainStopsAtTheFirstFailure) {
  SetErrorInfo(0, nullptr);
  int calls = 0;
  // Makes a step that counts its runs. The result is captured by value because this parameter is
  // gone by the time the step is called.
  auto call = [&](HRESULT result) {
    return [&calls, result] {
      ++calls;
      return result;
    };
  };
  auto chained = CheckHresult("first", S_OK)
                     .and_then(HresultStep("second", call(E_OUTOFMEMORY)))
                     .and_then(HresultStep("third", call(S_OK)));
  ASSERT_FALSE(chained.ok());
  EXPECT_EQ(chained.error(), "second failed with HRESULT 0x8007000E");
  // The second step ran and the third did not. The first is not counted, since its HRESULT was
  // passed in directly.
  EXPECT_EQ(calls, 1);
}

// Two interfaces, and a record of the object's end.
class DropEnds final : public ComObject<IDropSource, IDropTarget> {
 public:
  // The flag is held by reference and written in the destructor, so it must outlive the object.
  explicit DropEnds(bool& destroyed) : destroyed_(destroyed) {}

  // The drag and drop methods are stubs; the test below looks at identity and lifetime and does
  // not call them.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }

 private:
  // Private, so that neither a local variable nor a delete through this class compiles and the
  // object's end is left to its reference count.
  ~DropEnds() override { destroyed_ = true; }
  // Lists the interfaces a query can be answered with. Deriving from another one is not enough; it
  // has to be named here too.
  void* Find(REFIID iid) override { return AsOneOf<IDropSource, IDropTarget>(iid); }

  bool& destroyed_;
};

TEST(ComObject, AnswersItsInterfacesWithOneIdentity) {
  bool destroyed = false;
  IDropSource* source = new DropEnds(destroyed);  // owns itself; starts with one reference

  // The count starts at 1, and the three successful queries below raise it to 4.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IDropTarget* target = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&target)), S_OK);
  IUnknown* unknown_again = nullptr;
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown_again)), S_OK);
  // COM compares objects by their IUnknown pointer, so asking through either interface must give
  // the same address, although the two interface pointers themselves differ.
  EXPECT_EQ(unknown, unknown_again);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(source));

  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(source->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // With nowhere to write the answer, the query must report that and not write through the null
  // pointer.
  EXPECT_EQ(source->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);

  // 4 goes down to 3, which also shows that the two failed queries added no reference. The
  // releases that follow count down to 0, and the object must end at the last one and not before.
  EXPECT_EQ(unknown_again->Release(), 3u);
  EXPECT_EQ(target->Release(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(source->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace pavo::win32
