#include "bridge/channel_data_queue.h"

#include "support/url/url.h"

namespace pavo {
namespace {

std::size_t SizeOf(const ChannelBody& body) {
  return std::visit(
      [](const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, JsonText>) {
          return value.text.size();
        } else {
          return value.size();
        }
      },
      body);
}

// The origin of the document `owner` shows now: the only origin whose
// requests may take what is parked for it.
std::string DocumentOrigin(const WebviewHandle& owner) {
  auto url = Url::Parse(owner.current_url());
  return url ? url->origin() : std::string("null");
}

}  // namespace

std::uint32_t ChannelDataQueue::Push(ChannelBody body,
                                     const std::shared_ptr<WebviewHandle>& owner) {
  std::uint32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  const std::size_t size = SizeOf(body);
  std::string origin = owner ? DocumentOrigin(*owner) : std::string();
  std::lock_guard lock(mutex_);
  // Nobody can fetch what was parked for a web view that has gone.
  for (auto age = oldest_first_.begin(); age != oldest_first_.end();) {
    auto it = bodies_.find(*age++);
    if (it->second.owned && it->second.owner.expired()) Erase(it);
  }
  // A body left under this id by a wrapped counter is replaced.
  if (auto old = bodies_.find(id); old != bodies_.end()) Erase(old);
  while (!oldest_first_.empty() && (bodies_.size() >= kMaxBodies || bytes_ + size > kMaxBytes)) {
    Erase(bodies_.find(oldest_first_.front()));
  }
  oldest_first_.push_back(id);
  bodies_.emplace(
      id, Parked{std::move(body), size, std::prev(oldest_first_.end()), owner, owner != nullptr,
                 owner ? owner->document() : DocumentId{0}, std::move(origin)});
  bytes_ += size;
  return id;
}

std::optional<ChannelBody> ChannelDataQueue::Take(std::uint32_t id, DocumentId requester,
                                                  std::string_view requester_origin) {
  std::lock_guard lock(mutex_);
  auto it = bodies_.find(id);
  if (it == bodies_.end()) return std::nullopt;
  const Parked& parked = it->second;
  if (parked.owned && (parked.document != requester || parked.origin != requester_origin)) {
    return std::nullopt;
  }
  ChannelBody body = std::move(it->second.body);
  Erase(it);
  return body;
}

void ChannelDataQueue::DropOwnedBy(const WebviewHandle& owner) {
  std::lock_guard lock(mutex_);
  for (auto age = oldest_first_.begin(); age != oldest_first_.end();) {
    auto it = bodies_.find(*age++);
    if (it->second.owned && it->second.owner.lock().get() == &owner) Erase(it);
  }
}

std::size_t ChannelDataQueue::size() const {
  std::lock_guard lock(mutex_);
  return bodies_.size();
}

std::size_t ChannelDataQueue::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void ChannelDataQueue::Erase(std::map<std::uint32_t, Parked>::iterator it) {
  bytes_ -= it->second.bytes;
  oldest_first_.erase(it->second.age);
  bodies_.erase(it);
}

}  // namespace pavo
