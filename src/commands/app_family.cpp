#include "commands/app_family.h"

#include <mutex>

#include "commands/command_arguments.h"
#include "commands/control_reply.h"
#include "commands/rgba_image.h"
#include "commands/theme_argument.h"
#include "support/fatal.h"

namespace pavo {
namespace {

// Collects the replies of several calls and answers once, after the last.
class ReplyGathering {
 public:
  ReplyGathering(std::size_t expected, WindowControl::Reply<void> done)
      : expected_(expected), done_(std::move(done)) {}

  void Add(Result<void> result) {
    std::optional<Result<void>> finished;
    {
      std::lock_guard lock(mutex_);
      if (!result && first_failure_.ok()) first_failure_ = std::move(result);
      if (++received_ == expected_) finished = first_failure_;
    }
    if (finished) done_(std::move(*finished));
  }

 private:
  std::mutex mutex_;
  std::size_t expected_;
  std::size_t received_ = 0;    // guarded by mutex_
  Result<void> first_failure_;  // guarded by mutex_
  WindowControl::Reply<void> done_;
};

}  // namespace

AppFamily::AppFamily(PlatformFacts platform, std::shared_ptr<const AppContext> context,
                     std::shared_ptr<WindowControl> windows,
                     std::shared_ptr<ResourceTable> resources)
    : BuiltinFamily("app", std::move(platform)),
      context_(std::move(context)),
      windows_(std::move(windows)),
      resources_(std::move(resources)) {
  if (!context_ || !windows_ || !resources_) {
    Fatal("the app family was made without its services");
  }
  auto answer = [this](std::string_view command, nlohmann::json value) {
    Define(command, [value = std::move(value)](Invocation& invocation) {
      invocation.responder.Respond(InvokeResponse::Json(value));
    });
  };
  answer("version", context_->product.version.ToString());
  answer("name", context_->product.name);
  answer("shell_version", kShellVersion);
  answer("identifier", context_->config.identifier);
  answer("bundle_type", nullptr);
  answer("supports_multiple_windows", true);

  Define("default_window_icon", [this](Invocation& invocation) {
    if (!invocation.webview) {
      return invocation.responder.Respond(
          InvokeResponse::Error("failed to acquire webview reference"));
    }
    const RgbaImageView& icon = context_->default_window_icon;
    const auto bytes = icon.bytes();
    auto added = RgbaImage::Make(static_cast<std::uint32_t>(icon.width),
                                 static_cast<std::uint32_t>(icon.height),
                                 std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
                     .transform([&](std::shared_ptr<const RgbaImage> image) -> nlohmann::json {
                       return resources_->Add(invocation.webview->label(), std::move(image));
                     });
    invocation.responder.Respond(InvokeResponse::Of(added));
  });
  Define("app_hide",
         [this](Invocation& invocation) { ChangeEveryWindow(invocation, WindowAction::kHide); });
  Define("app_show",
         [this](Invocation& invocation) { ChangeEveryWindow(invocation, WindowAction::kShow); });
  Define("set_app_theme", [this](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto theme = ThemeArgument(args, "theme");
    if (!theme) return invocation.responder.Respond(InvokeResponse::Error(theme.error()));
    ChangeEveryWindow(invocation, SetWindowTheme{*theme});
  });
}

void AppFamily::ChangeEveryWindow(Invocation& invocation, WindowChange change) {
  auto done = ReplyNullTo(invocation, UnavailableError(invocation.command));
  windows_->ListWindows([windows = windows_, change = std::move(change),
                         done](Result<std::vector<std::string>> labels) {
    if (!labels) return done(labels.status());
    if (labels->empty()) return done({});
    auto gathering = std::make_shared<ReplyGathering>(labels->size(), done);
    for (const std::string& label : *labels) {
      windows->ChangeWindow(
          label, change, [gathering](Result<void> result) { gathering->Add(std::move(result)); });
    }
  });
}

}  // namespace pavo
