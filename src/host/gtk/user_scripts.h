// The page scripts as WebKit user scripts: run at document start, in every
// frame, in the order given, before any script of the page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace pavo::gtk {

void AddDocumentStartScripts(WebKitUserContentManager* manager,
                             const std::vector<std::string>& scripts);

// A script run at document start in the top-level document only, in the
// script world named `world`, out of reach of the page's own scripts.
void AddTopFrameScript(WebKitUserContentManager* manager, const char* source, const char* world);

}  // namespace pavo::gtk
