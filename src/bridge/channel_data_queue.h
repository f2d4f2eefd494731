// Bodies too large to send inside an answer script wait here until the page
// fetches them with plugin:__SHELL_CHANNEL__|fetch. Each is served once.
//
// A page that never fetches (one that replaced window.fetch, say) must not
// make this grow without bound: a body parked for a web view that has gone
// is dropped at the next push, and the queue holds at most kMaxBodies bodies
// and kMaxBytes bytes; a body that would go past either pushes out the
// oldest ones first. A page that behaves fetches each body as soon as its
// fetch script runs, so only bodies long abandoned are dropped; fetching a
// dropped body fails with "data not found" like any unknown id.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/invoke_response.h"
#include "bridge/webview_handle.h"

namespace pavo {

using ChannelBody = std::variant<JsonText, RawBytes>;

class ChannelDataQueue {
 public:
  static constexpr std::size_t kMaxBodies = 4096;
  static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

  // Stores the body under the next data id (a wrapping 32-bit counter) for
  // the page in `owner`; without an owner it stays until fetched or pushed out.
  std::uint32_t Push(ChannelBody body, const std::shared_ptr<WebviewHandle>& owner = nullptr);
  // Removes and returns the body stored under `id` when the requester may
  // have it: a body parked for a document goes to that document only, and
  // there only to a request of the document's own origin (ids are counted,
  // so another document, or a frame of another origin inside this one,
  // could name it); others go to anyone. A body refused stays for its own
  // document. `requester_origin` is the request's serialised origin.
  std::optional<ChannelBody> Take(std::uint32_t id, DocumentId requester,
                                  std::string_view requester_origin);
  // Drops every body parked for `owner`, whose document is gone while the
  // handle may live on in answers still under way.
  void DropOwnedBy(const WebviewHandle& owner);

  // What is waiting now.
  std::size_t size() const;
  std::size_t bytes() const;

 private:
  struct Parked {
    ChannelBody body;
    std::size_t bytes;
    std::list<std::uint32_t>::iterator age;  // its place in oldest_first_
    std::weak_ptr<WebviewHandle> owner;      // held weakly: the queue keeps no page alive
    bool owned;
    DocumentId document;  // the owner's; 0 without one
    std::string origin;   // the owner's document's origin when parked
  };
  void Erase(std::map<std::uint32_t, Parked>::iterator it);

  std::atomic<std::uint32_t> next_id_{0};
  mutable std::mutex mutex_;  // guards the three members below
  std::map<std::uint32_t, Parked> bodies_;
  std::list<std::uint32_t> oldest_first_;
  std::size_t bytes_ = 0;
};

}  // namespace pavo
