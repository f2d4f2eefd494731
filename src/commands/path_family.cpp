#include "commands/path_family.h"

#include "commands/command_arguments.h"
#include "support/os/system.h"

namespace pavo {
namespace {

using PathOperation = InvokeResponse (*)(PathStyle, const CommandArguments&);

InvokeResponse Answer(const Result<std::string>& value) {
  if (!value) return InvokeResponse::Error(value.error());
  return InvokeResponse::Json(*value);
}

// Runs `operation` on the single "path" argument.
template <std::string (*kOperation)(PathStyle, std::string_view)>
InvokeResponse OnPath(PathStyle style, const CommandArguments& args) {
  auto path = args.String("path");
  if (!path) return InvokeResponse::Error(path.error());
  return InvokeResponse::Json(kOperation(style, *path));
}

InvokeResponse Resolve(PathStyle style, const CommandArguments& args) {
  auto paths = args.Strings("paths");
  if (!paths) return InvokeResponse::Error(paths.error());
  auto cwd = os::CurrentDirectory();
  if (!cwd) return InvokeResponse::Error("cannot read the current directory: " + cwd.error());
  return InvokeResponse::Json(ResolvePath(style, *paths, *cwd));
}

InvokeResponse Join(PathStyle style, const CommandArguments& args) {
  auto paths = args.Strings("paths");
  if (!paths) return InvokeResponse::Error(paths.error());
  return InvokeResponse::Json(JoinPaths(style, *paths));
}

InvokeResponse Basename(PathStyle style, const CommandArguments& args) {
  auto path = args.String("path");
  if (!path) return InvokeResponse::Error(path.error());
  auto suffix = args.OptionalString("ext");
  if (!suffix) return InvokeResponse::Error(suffix.error());
  return InvokeResponse::Json(PathBasename(style, *path, suffix->value_or("")));
}

InvokeResponse IsAbsolute(PathStyle style, const CommandArguments& args) {
  auto path = args.String("path");
  if (!path) return InvokeResponse::Error(path.error());
  return InvokeResponse::Json(IsAbsolutePath(style, *path));
}

std::string Extname(PathStyle style, std::string_view path) { return PathExtname(style, path); }

}  // namespace

PathFamily::PathFamily(PlatformFacts platform, KnownFolders folders, std::string identifier)
    : BuiltinFamily("path", std::move(platform)),
      folders_(std::move(folders)),
      identifier_(std::move(identifier)) {
  const PathStyle style = PathStyleOf(this->platform());
  auto define = [&](std::string_view command, PathOperation operation) {
    Define(command, [style, operation](Invocation& invocation) {
      invocation.responder.Respond(
          operation(style, CommandArguments(invocation.command, invocation.payload)));
    });
  };
  define("resolve", &Resolve);
  define("normalize", &OnPath<&NormalizePath>);
  define("join", &Join);
  define("dirname", &OnPath<&PathDirname>);
  define("extname", &OnPath<&Extname>);
  define("basename", &Basename);
  define("is_absolute", &IsAbsolute);
  Define("resolve_directory", [this](Invocation& invocation) {
    invocation.responder.Respond(ResolveDirectory(invocation));
  });
}

InvokeResponse PathFamily::ResolveDirectory(const Invocation& invocation) const {
  const PathStyle style = PathStyleOf(platform());
  CommandArguments args(invocation.command, invocation.payload);
  auto number = args.Integer("directory", 1, 23);
  if (!number) return InvokeResponse::Error(number.error());
  auto sub_path = args.OptionalString("path");
  if (!sub_path) return InvokeResponse::Error(sub_path.error());
  const BaseDirectory directory = *BaseDirectoryFromNumber(*number);
  auto base = ResolveBaseDirectory(directory, folders_, identifier_, style, platform().os_name);
  if (!base || !sub_path->has_value()) return Answer(base);
  if (IsAbsolutePath(style, **sub_path)) {
    return InvokeResponse::Error(args.Error("path", "expected a relative path"));
  }
  return InvokeResponse::Json(JoinPaths(style, {*base, **sub_path}));
}

}  // namespace pavo
