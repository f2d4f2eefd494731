// The main window's start URL, fixed when the program is built
// (PAVO_START_URL). Its one definition is a generated source, so a build
// with another URL recompiles that file alone; test copies of the program
// link their own.
#pragma once

#include <string_view>

namespace pavo {

std::string_view CompiledStartUrl();

}  // namespace pavo
