// The process's folders, read from POSIX directly: std::filesystem would do
// the same but links the locale machinery into the program.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/os/system.h"

namespace pavo::os {

std::optional<std::string> TemporaryDirectory() {
  std::string folder = "/tmp";
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      folder = value;
      break;
    }
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return folder;
}

Result<std::string> CurrentDirectory() {
  std::string folder(256, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return Fail(std::strerror(errno));
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

}  // namespace pavo::os
