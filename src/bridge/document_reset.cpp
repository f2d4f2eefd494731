#include "bridge/document_reset.h"

#include "bridge/invoke_transport.h"
#include "bridge/webview_registry.h"

namespace pavo {

void ReplaceDocument(DocumentHandle& current, std::shared_ptr<DocumentHandle> fresh,
                     const InvokeTransport& transport, WebviewRegistry& webviews) {
  fresh->SetCurrentUrl(current.current_url());
  current.Detach();
  transport.ForgetDocument(current);
  webviews.Add(std::move(fresh));  // in the detached handle's place
}

}  // namespace pavo
