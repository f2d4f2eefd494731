// The texts of system error codes and HRESULTs, as diagnostics and error
// results show them.
#pragma once

#include <windows.h>

#include <string>

namespace pavo::win32 {

// "<system message> (os error <code>)"; "error (os error <code>)" for a
// code the system has no message for.
std::string SystemErrorText(DWORD code);

// "0x80004005": eight upper-case hexadecimal digits.
std::string HresultText(HRESULT result);

}  // namespace pavo::win32
