#include "app/startup.h"

#include <optional>

#include "app/application.h"
#include "bridge/channel_family.h"
#include "bridge/event_bus.h"
#include "bridge/invoke_transport.h"
#include "bridge/page_scripts.h"
#include "bridge/webview_registry.h"
#include "commands/builtin_families.h"
#include "support/fatal.h"
#include "support/os/system.h"
#include "support/task_runner.h"

namespace pavo {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr std::string_view kContextThreadName = "generated shell context creation";
// Local asset requests and event commands are short; two workers keep the
// UI thread free.
constexpr std::size_t kTaskThreads = 2;

std::shared_ptr<const AppContext> BuildContextOnItsOwnThread(const std::string& start_url) {
  std::shared_ptr<const AppContext> context;
  auto ran = os::RunOnThreadAndJoin(kContextThreadStack, [&] {
    SetCurrentThreadName(kContextThreadName);
    auto built = BuildAppContext(start_url);
    if (!built) Fatal(built.error());
    context = std::move(built.value());
  });
  if (!ran) Fatal("unable to create thread with 8MiB stack: " + ran.error());
  return context;
}

// A fixed runtime shipped beside the executable is found through the
// environment; every other install mode leaves the environment alone.
void ApplyRuntimeInstallMode(const ShellConfig& config) {
  const RuntimeInstallMode& mode = config.packaging.runtime_install_mode;
  if (mode.kind != RuntimeInstallMode::Kind::kFixedRuntime) return;
  auto directory = os::ExecutableDirectory();
  if (!directory) return;
  auto set = os::SetEnvVar("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                           *directory + "/" + mode.fixed_runtime_path);
  if (!set) Fatal(set.error());
}

}  // namespace

int RunApplication(const StartupOptions& options) {
  InstallFatalHandlers();
  SetCurrentThreadName("main");
  InvokeKey key = InvokeKey::Generate();
  auto scripts = std::make_shared<const RunScripts>(RenderRunScripts(key, options.platform));

  auto families = std::make_shared<FamilyRegistry>();
  std::shared_ptr<const AppContext> context = BuildContextOnItsOwnThread(options.start_url);
  ApplyRuntimeInstallMode(context->config);

  auto host = options.create_host();
  if (!host) Fatal("error while running pavo desktop: " + host.error());

  auto webviews = std::make_shared<WebviewRegistry>();
  auto tasks = std::make_shared<TaskRunner>(kTaskThreads);
  auto events = std::make_shared<EventBus>(webviews);
  auto resources = std::make_shared<ResourceTable>();
  const FamilyServices services{.platform = options.platform,
                                .events = events,
                                .tasks = tasks.get(),
                                .context = context,
                                .folders = host.value()->known_folders(),
                                .windows = host.value()->window_control(),
                                .webviews = webviews,
                                .resources = resources};
  for (auto& family : MakeBuiltinFamilies(services)) {
    families->Register(std::move(family));
  }
  auto channel_data = std::make_shared<ChannelDataQueue>();
  families->Register(std::make_unique<ChannelFamily>(channel_data));
  if (auto initialized = families->InitializeAll(context->config.family_settings); !initialized) {
    Fatal("error while running pavo desktop: " + initialized.error());
  }

  std::shared_ptr<PermissionSet> permissions = context->permissions;
  if (options.test_permissions) {
    auto replaced = options.test_permissions(*permissions);
    if (!replaced) Fatal("invalid test permissions: " + replaced.error());
    permissions = std::move(replaced.value());
  }
  auto transport = std::make_shared<const InvokeTransport>(
      std::move(key), std::move(permissions), families, channel_data, webviews, options.platform);
  auto environment = std::make_shared<const WebviewEnvironment>(WebviewEnvironment{
      context, std::move(scripts), std::move(transport), std::move(webviews), std::move(tasks),
      // Every family keeps the default navigation hook, which allows any URL.
      [](const std::string&) { return true; }});
  host.value()->UseWebviewEnvironment(environment);

  Application application(
      ApplicationState{std::move(context), std::move(families), std::move(channel_data),
                       std::move(environment), std::move(events), std::move(resources)},
      *host.value());
  return host.value()->Run(application);
}

}  // namespace pavo
