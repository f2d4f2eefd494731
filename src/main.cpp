// Pavo desktop: a native window showing the hosted Pavo application.
// Arguments are ignored; everything the program needs is compiled in.
#include <cstdlib>
#include <string>

#include "app/start_url.h"
#include "app/startup.h"
#include "host/host.h"

int main(int /*argc*/, char** /*argv*/) {
  pavo::StartupOptions options;
  options.start_url = std::string(pavo::CompiledStartUrl());
  options.platform = pavo::PlatformFacts::Linux();
  options.create_host = pavo::CreatePlatformHost;
  std::exit(pavo::RunApplication(options));
}
