// What the bridge knows of one document in a web view: its labels, its
// current address and a way to run script in it. Hosts implement it;
// evaluation may be asked from any thread and runs on the UI thread in the
// order asked.
//
// A handle stands for one document. Whenever another document commits in
// the web view (a navigation, a reload, recovery after the engine failed),
// the host detaches the handle and puts a new one in the registry, so that
// whatever was bound to the old document (an answer under way, a parked
// body, a page listener) never reaches the new one, even at the same URL.
#pragma once

#include <cstdint>
#include <string>

namespace pavo {

// The number of a document, unique in the run (never 0).
using DocumentId = std::uint64_t;

class WebviewHandle {
 public:
  WebviewHandle();
  WebviewHandle(const WebviewHandle&) = delete;
  WebviewHandle& operator=(const WebviewHandle&) = delete;
  virtual ~WebviewHandle() = default;

  // The document this handle stands for.
  DocumentId document() const { return document_; }

  virtual const std::string& label() const = 0;
  virtual const std::string& window_label() const = 0;
  // The URL of the top-level document, as the web view reports it.
  virtual std::string current_url() const = 0;
  // Queues `script` for evaluation in this handle's document; it is dropped
  // once another document has taken its place.
  virtual void EvaluateScript(std::string script) = 0;

 private:
  const DocumentId document_;
};

}  // namespace pavo
