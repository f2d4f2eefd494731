#include "commands/menu_family.h"

namespace pavo {

MenuFamily::MenuFamily(PlatformFacts platform) : BuiltinFamily("menu", std::move(platform)) {}

}  // namespace pavo
