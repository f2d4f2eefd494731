// The command names each built-in family accepts: the commands its
// permission definitions name (family "core:<dispatch name>" of
// src/context/permissions.json), less the few this application leaves out
// because they exist only for other kinds of application.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pavo {

std::vector<std::string> AcceptedCommandNames(std::string_view dispatch_name);

}  // namespace pavo
