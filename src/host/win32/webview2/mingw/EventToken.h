// Microsoft's WebView2.h includes "EventToken.h"; mingw-w64 ships that header
// as <eventtoken.h>, and the cross build runs on a case-sensitive file
// system. This folder is on the include path of the cross build only.
#pragma once
#include <eventtoken.h>
