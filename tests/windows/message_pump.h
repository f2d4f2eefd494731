// Runs the calling thread's queued messages, as the event loop would,
// until none is left.
#pragma once

#include <windows.h>

namespace pavo::win32::testing {

inline void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace pavo::win32::testing
