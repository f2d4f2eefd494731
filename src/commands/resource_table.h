// Native values that pages hold by number (images, for now): each web view
// has its own table, so a page reaches only what it made. Ids come from one
// counter for the run and are never reused. Any thread may use the table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "support/result.h"

namespace pavo {

using ResourceId = std::uint32_t;

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  ResourceId Add(std::string_view webview_label, std::shared_ptr<const Resource> resource);

  // The resource `id` of that web view, if it is one of type T.
  template <typename T>
  std::shared_ptr<const T> Find(std::string_view webview_label, ResourceId id) const {
    return std::dynamic_pointer_cast<const T>(FindResource(webview_label, id));
  }

  // Fails for an id the web view does not hold.
  Result<void> Close(std::string_view webview_label, ResourceId id);

  // The web view is gone: its resources go with it.
  void DropWebview(std::string_view webview_label);

 private:
  std::shared_ptr<const Resource> FindResource(std::string_view webview_label, ResourceId id) const;

  mutable std::mutex mutex_;
  ResourceId next_id_ = 1;  // guarded by mutex_
  // Web view label → id → resource; guarded by mutex_.
  std::map<std::string, std::map<ResourceId, std::shared_ptr<const Resource>>, std::less<>> tables_;
};

}  // namespace pavo
