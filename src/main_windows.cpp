// Pavo desktop on Windows: a native window showing the hosted Pavo
// application. Arguments are ignored; everything the program needs is
// compiled in.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/start_url.h"
#include "app/startup.h"
#include "host/host.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
  pavo::StartupOptions options;
  options.start_url = std::string(pavo::CompiledStartUrl());
  options.platform = pavo::PlatformFacts::Windows();
  options.create_host = pavo::CreatePlatformHost;
  std::exit(pavo::RunApplication(options));
}
