#include "bridge/webview_handle.h"

#include <atomic>

namespace pavo {
namespace {

std::atomic<DocumentId> last_document{0};

}  // namespace

WebviewHandle::WebviewHandle()
    : document_(last_document.fetch_add(1, std::memory_order_relaxed) + 1) {}

}  // namespace pavo
