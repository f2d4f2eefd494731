// Re-creation, which this engine never needs: WebKit has no browser process
// whose loss would take the web view with it. A web process that ends is
// replaced by the engine itself, under the same web view, and the recovery
// reloads the page there (process_failure.h).
#include "host/gtk/webview.h"

namespace pavo::gtk {

void GtkWebview::Recreate(std::string, bool) {}

}  // namespace pavo::gtk
