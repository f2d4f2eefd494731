#include "bridge/document_handle.h"

namespace pavo {

std::string DocumentHandle::current_url() const {
  std::lock_guard lock(mutex_);
  return current_url_;
}

void DocumentHandle::SetCurrentUrl(std::string url) {
  std::lock_guard lock(mutex_);
  current_url_ = std::move(url);
}

void DocumentHandle::Detach() { detached_.store(true); }

}  // namespace pavo
