// The permission definitions compiled into the program, from
// src/context/permissions.json: the text, and the text parsed once.
#pragma once

#include <string_view>

#include "context/permission_set.h"

namespace pavo {

std::string_view CompiledPermissionData();

// Parsed on first use; a fault in the compiled data is a build fault and
// goes to the fatal path.
const PermissionSet::Definitions& CompiledPermissionDefinitions();

}  // namespace pavo
