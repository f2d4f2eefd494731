// Path resolution and manipulation for pages, in the platform's own path
// syntax. Every command answers at once.
//   resolve_directory {directory: 1-23 (BaseDirectory), path?: relative path}
//   resolve {paths}  join {paths}  normalize {path}  dirname {path}
//   extname {path}  basename {path, ext?}  is_absolute {path}
#pragma once

#include <string>

#include "commands/base_directory.h"
#include "commands/builtin_family.h"

namespace pavo {

class PathFamily : public BuiltinFamily {
 public:
  PathFamily(PlatformFacts platform, KnownFolders folders, std::string identifier);

 private:
  Result<nlohmann::json> ResolveDirectory(const Invocation& invocation) const;

  KnownFolders folders_;
  std::string identifier_;
};

}  // namespace pavo
