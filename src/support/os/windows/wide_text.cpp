#include "support/os/windows/wide_text.h"

#include <objbase.h>

#include <cstring>

#include "support/text/utf8.h"

namespace pavo::win32 {
namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf16(char32_t code_point, std::wstring& out) {
  if (code_point < 0x10000) {
    out += static_cast<wchar_t>(code_point);
    return;
  }
  code_point -= 0x10000;
  out += static_cast<wchar_t>(0xD800 + (code_point >> 10));
  out += static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Unit unit = DecodeUtf8Unit(utf8, pos);
    AppendUtf16(unit.code_point, wide);
    pos += unit.length;
  }
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  std::string narrow;
  narrow.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const wchar_t unit = utf16[i];
    char32_t code_point = unit;
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      code_point = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                   (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      code_point = kReplacementCharacter;
    }
    AppendUtf8(code_point, narrow);
  }
  return narrow;
}

std::string TakeCoTaskString(LPWSTR text) {
  if (!text) return {};
  std::string narrow = Narrow(text);
  CoTaskMemFree(text);
  return narrow;
}

LPWSTR CoTaskStringCopy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace pavo::win32
