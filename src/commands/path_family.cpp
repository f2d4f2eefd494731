#include "commands/path_family.h"

#include "commands/command_arguments.h"
#include "support/os/system.h"

namespace pavo {
namespace {

using nlohmann::json;
using PathOperation = Result<json> (*)(PathStyle, const CommandArguments&);

// Runs `operation` on the single "path" argument.
template <std::string (*kOperation)(PathStyle, std::string_view)>
Result<json> OnPath(PathStyle style, const CommandArguments& args) {
  return args.String("path").transform(
      [style](const std::string& path) -> json { return kOperation(style, path); });
}

Result<json> Resolve(PathStyle style, const CommandArguments& args) {
  PAVO_ASSIGN_OR_RETURN(const std::vector<std::string> paths, args.Strings("paths"));
  PAVO_ASSIGN_OR_RETURN(const std::string cwd,
                        os::CurrentDirectory().transform_error([](const std::string& error) {
                          return "cannot read the current directory: " + error;
                        }));
  return json(ResolvePath(style, paths, cwd));
}

Result<json> Join(PathStyle style, const CommandArguments& args) {
  return args.Strings("paths").transform(
      [style](const std::vector<std::string>& paths) -> json { return JoinPaths(style, paths); });
}

Result<json> Basename(PathStyle style, const CommandArguments& args) {
  PAVO_ASSIGN_OR_RETURN(const std::string path, args.String("path"));
  PAVO_ASSIGN_OR_RETURN(const std::optional<std::string> suffix, args.OptionalString("ext"));
  return json(PathBasename(style, path, suffix.value_or("")));
}

Result<json> IsAbsolute(PathStyle style, const CommandArguments& args) {
  return args.String("path").transform(
      [style](const std::string& path) -> json { return IsAbsolutePath(style, path); });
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
      invocation.responder.Respond(InvokeResponse::Of(
          operation(style, CommandArguments(invocation.command, invocation.payload))));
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
    invocation.responder.Respond(InvokeResponse::Of(ResolveDirectory(invocation)));
  });
}

Result<json> PathFamily::ResolveDirectory(const Invocation& invocation) const {
  const PathStyle style = PathStyleOf(platform());
  CommandArguments args(invocation.command, invocation.payload);
  PAVO_ASSIGN_OR_RETURN(const std::int64_t number, args.Integer("directory", 1, 23));
  PAVO_ASSIGN_OR_RETURN(const std::optional<std::string> sub_path, args.OptionalString("path"));
  const BaseDirectory directory = *BaseDirectoryFromNumber(number);
  PAVO_ASSIGN_OR_RETURN(
      const std::string base,
      ResolveBaseDirectory(directory, folders_, identifier_, style, platform().os_name));
  if (!sub_path) return json(base);
  if (IsAbsolutePath(style, *sub_path)) return Fail(args.Error("path", "expected a relative path"));
  return json(JoinPaths(style, {base, *sub_path}));
}

}  // namespace pavo
