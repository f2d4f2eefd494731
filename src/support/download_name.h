// Names of downloaded files: the name a server or page suggests, made safe to
// create in a folder of the user's, and the numbered names that stand in for
// it when a file of that name is already there ("report (1).pdf"), as
// browsers do. Every suggested name is hostile input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pavo {

// Longest name made, in bytes (file systems allow 255; a number and a
// partial-file suffix still fit).
inline constexpr std::size_t kMaxDownloadNameBytes = 200;

// One file name, never a path: the last path segment of `suggested`, valid
// UTF-8, without control or direction-changing characters, without leading
// or trailing dots and spaces (so never hidden), at most kMaxDownloadNameBytes bytes (the
// extension kept when shortened). "download" when nothing is left.
std::string SafeDownloadName(std::string_view suggested);

// The `number`th alternative to `name` (a SafeDownloadName): "name (n).ext",
// the number before the last extension; `name` itself for 0.
std::string NumberedDownloadName(std::string_view name, unsigned number);

}  // namespace pavo
