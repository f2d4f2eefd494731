// The text of a system error code, as diagnostics show it.
#pragma once

#include <windows.h>

#include <string>

namespace pavo::win32 {

// "<system message> (os error <code>)".
std::string SystemErrorText(DWORD code);

}  // namespace pavo::win32
