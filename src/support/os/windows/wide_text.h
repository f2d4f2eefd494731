// UTF-8 (the program's text) to UTF-16 (the system's) and back, for every
// Windows module of the program and the test stand-in. One rule for text
// that is not well formed: each maximal invalid UTF-8 subpart (as the core's
// decoder reads it, support/text/utf8.h) and each unpaired surrogate becomes
// one U+FFFD, so conversion never fails and never drops text silently.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace pavo::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// Takes ownership of a task-allocator string returned through an out
// parameter (freed here with CoTaskMemFree); null reads as empty.
std::string TakeCoTaskString(LPWSTR text);

// A copy of `text` allocated for the receiver to free with CoTaskMemFree,
// or null when memory is exhausted.
LPWSTR CoTaskStringCopy(std::wstring_view text);

}  // namespace pavo::win32
