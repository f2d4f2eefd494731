// The document reset every web view does when its document goes (another
// one committed, a reload, or its engine process ended), so that nothing
// bound to the old document (an answer under way, a parked body, a page
// listener) ever reaches the next one, even at the same URL.
#pragma once

#include <memory>

#include "bridge/document_handle.h"

namespace pavo {

class InvokeTransport;
class WebviewRegistry;

// UI thread. `fresh`, a new handle of the same web view, takes the place of
// `current` in `webviews` and its current URL; `current` is detached and
// `transport` drops what was under way or parked for it.
void ReplaceDocument(DocumentHandle& current, std::shared_ptr<DocumentHandle> fresh,
                     const InvokeTransport& transport, WebviewRegistry& webviews);

}  // namespace pavo
