// A stand-in for the web view runtime, for tests: the runtime library a
// runtime folder carries (EBWebView\x64\EmbeddedBrowserWebView.dll), built
// on the interfaces of Microsoft's WebView2.h. It records every call it receives and
// raises events from a command file once the host first navigates. It is a
// test double of the runtime, not a browser.
#include <objbase.h>
#include <ole2.h>
#include <shlwapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/runtime_standin/standin_support.h"

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace pavo::standin {
namespace wv = webview2;
namespace {

std::string Flag(BOOL value) { return value ? "1" : "0"; }

std::string ColorText(COREWEBVIEW2_COLOR color) {
  return std::to_string(color.A) + "," + std::to_string(color.R) + "," + std::to_string(color.G) +
         "," + std::to_string(color.B);
}

std::string ReadAll(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char chunk[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read > 0)
    bytes.append(chunk, read);
  return bytes;
}

// Whether a resource filter ("http://ipc.*") takes `url`.
bool FilterMatches(const std::string& filter, const std::string& url) {
  if (!filter.empty() && filter.back() == '*')
    return url.starts_with(filter.substr(0, filter.size() - 1));
  return url == filter;
}

// ---------------------------------------------------------------------------

class Deferral final : public Object<ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> on_complete) : on_complete_(std::move(on_complete)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    Log("deferral.Complete");
    if (auto done = std::move(on_complete_)) done();
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override { return AnyOf<ICoreWebView2Deferral>(iid); }
  std::function<void()> on_complete_;
};

class HeaderIterator final : public Object<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(std::vector<std::pair<std::string, std::string>> headers)
      : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (index_ >= headers_.size()) return E_INVALIDARG;
    *name = CoTaskCopy(headers_[index_].first);
    *value = CoTaskCopy(headers_[index_].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    *has = index_ < headers_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
    if (index_ < headers_.size()) ++index_;
    *has_next = index_ < headers_.size();
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2HttpHeadersCollectionIterator>(iid);
  }
  std::vector<std::pair<std::string, std::string>> headers_;
  std::size_t index_ = 0;
};

class RequestHeaders final : public Object<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(std::vector<std::pair<std::string, std::string>> headers)
      : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    for (auto& [key, text] : headers_) {
      if (lstrcmpiA(key.c_str(), Narrow(name).c_str()) == 0) {
        *value = CoTaskCopy(text);
        return S_OK;
      }
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                       ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
    LPWSTR ignored = nullptr;
    *contains = SUCCEEDED(GetHeader(name, &ignored));
    CoTaskMemFree(ignored);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** it) override {
    *it = Make<HeaderIterator>(headers_).Detach();
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override { return AnyOf<ICoreWebView2HttpRequestHeaders>(iid); }
  std::vector<std::pair<std::string, std::string>> headers_;
};

struct RequestRecord {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(RequestRecord record) : record_(std::move(record)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = CoTaskCopy(record_.url);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = CoTaskCopy(record_.method);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    *content = record_.body.empty()
                   ? nullptr
                   : SHCreateMemStream(reinterpret_cast<const BYTE*>(record_.body.data()),
                                       static_cast<UINT>(record_.body.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = Make<RequestHeaders>(record_.headers).Detach();
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override { return AnyOf<ICoreWebView2WebResourceRequest>(iid); }
  RequestRecord record_;
};

class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
      : body_(ReadAll(content)),
        status_(status),
        reason_(Narrow(reason)),
        headers_(Narrow(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    *reason = CoTaskCopy(reason_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    reason_ = Narrow(reason);
    return S_OK;
  }

  void Record() const {
    Log("response status=" + std::to_string(status_) + " reason=" + reason_);
    std::istringstream lines(headers_);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) Log("response.header " + line);
    }
    Log("response.body " + Escape(body_));
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2WebResourceResponse>(iid);
  }
  std::string body_;
  int status_;
  std::string reason_;
  std::string headers_;
};

class ResourceRequestedArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(RequestRecord record, std::function<void()> on_answered)
      : request_(Make<Request>(std::move(record))), on_answered_(std::move(on_answered)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = ComPtr(request_.Get()).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    *response = ComPtr(response_.Get()).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComPtr(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferred_ = true;
    Log("args.GetDeferral");
    ComPtr<ResourceRequestedArgs> self(this);
    *deferral = Make<Deferral>([self] { self->Finish(); }).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
    return S_OK;
  }

  // After the handler returned: without a deferral the answer is final now.
  void AfterHandler() {
    if (!deferred_) Finish();
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2WebResourceRequestedEventArgs>(iid);
  }
  void Finish() {
    if (response_) {
      static_cast<Response*>(response_.Get())->Record();
    } else {
      Log("response none");
    }
    if (auto done = std::move(on_answered_)) done();
  }

  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  std::function<void()> on_answered_;
  bool deferred_ = false;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string text)
      : source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = CoTaskCopy(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    *text = CoTaskCopy(text_);
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2WebMessageReceivedEventArgs>(iid);
  }
  std::string source_, text_;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = CoTaskCopy(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    Log("newwindow.put_NewWindow");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override {
    *window = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    Log("newwindow.put_Handled " + Flag(handled));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    *deferral = Make<Deferral>(nullptr).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** features) override {
    *features = nullptr;
    return E_NOTIMPL;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2NewWindowRequestedEventArgs>(iid);
  }
  std::string uri_;
};

class NavigationArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = CoTaskCopy(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = Make<RequestHeaders>(std::vector<std::pair<std::string, std::string>>{}).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    Log("navigation.put_Cancel " + Flag(cancel));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 1;
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2NavigationStartingEventArgs>(iid);
  }
  std::string uri_;
  BOOL cancel_ = FALSE;
};

// How a navigation ended: its id, whether a document came of it and, when
// not, the web error status.
class NavigationCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(BOOL success, int status) : success_(success), status_(status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    *value = success_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 1;
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2NavigationCompletedEventArgs>(iid);
  }
  BOOL success_;
  int status_;
};

// A certificate the runtime does not trust, for the request to <uri>: the
// action the host chose is logged.
class CertificateErrorArgs final
    : public Object<ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
 public:
  CertificateErrorArgs(int status, std::string uri) : status_(status), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_ErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) override {
    *uri = CoTaskCopy(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ServerCertificate(ICoreWebView2Certificate** value) override {
    *value = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  get_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION* action) override {
    *action = action_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) override {
    action_ = action;
    Log("certificate.put_Action " + std::to_string(static_cast<int>(action)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    *deferral = Make<Deferral>(nullptr).Detach();
    return S_OK;
  }
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action() const { return action_; }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2ServerCertificateErrorDetectedEventArgs>(iid);
  }
  int status_;
  std::string uri_;
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action_ =
      COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT;
};

class SourceChangedArgs final : public Object<ICoreWebView2SourceChangedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2SourceChangedEventArgs>(iid);
  }
};

class ContentLoadingArgs final : public Object<ICoreWebView2ContentLoadingEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 0;
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2ContentLoadingEventArgs>(iid);
  }
};

// ---------------------------------------------------------------------------

class Settings final : public Object<ICoreWebView2Settings9> {
 public:
#define STANDIN_FLAG(Name, initial)                            \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
    *value = values_.count(#Name) ? values_[#Name] : initial;  \
    return S_OK;                                               \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
    values_[#Name] = value;                                    \
    Log("settings.put_" #Name " " + Flag(value));              \
    return S_OK;                                               \
  }
  STANDIN_FLAG(IsScriptEnabled, TRUE)
  STANDIN_FLAG(IsWebMessageEnabled, TRUE)
  STANDIN_FLAG(AreDefaultScriptDialogsEnabled, TRUE)
  STANDIN_FLAG(IsStatusBarEnabled, TRUE)
  STANDIN_FLAG(AreDevToolsEnabled, TRUE)
  STANDIN_FLAG(AreDefaultContextMenusEnabled, TRUE)
  STANDIN_FLAG(AreHostObjectsAllowed, TRUE)
  STANDIN_FLAG(IsZoomControlEnabled, TRUE)
  STANDIN_FLAG(IsBuiltInErrorPageEnabled, TRUE)
  STANDIN_FLAG(AreBrowserAcceleratorKeysEnabled, TRUE)
  STANDIN_FLAG(IsGeneralAutofillEnabled, TRUE)
  STANDIN_FLAG(IsPinchZoomEnabled, TRUE)
  STANDIN_FLAG(IsSwipeNavigationEnabled, TRUE)
  STANDIN_FLAG(IsNonClientRegionSupportEnabled, FALSE)
#undef STANDIN_FLAG
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override {
    *value = CoTaskCopy(user_agent_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    user_agent_ = Narrow(value);
    Log("settings.put_UserAgent " + Escape(user_agent_));
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2Settings, ICoreWebView2Settings2, ICoreWebView2Settings3,
                 ICoreWebView2Settings4, ICoreWebView2Settings5, ICoreWebView2Settings6,
                 ICoreWebView2Settings7, ICoreWebView2Settings8, ICoreWebView2Settings9>(iid);
  }
  std::map<std::string, BOOL> values_;
  std::string user_agent_ = "Standin/1.0";
};

class Profile final : public Object<ICoreWebView2Profile2> {
 public:
  HRESULT STDMETHODCALLTYPE
  ClearBrowsingDataAll(ICoreWebView2ClearBrowsingDataCompletedHandler* handler) override {
    Log("profile.ClearBrowsingDataAll");
    if (!handler) return E_POINTER;
    ComPtr<ICoreWebView2ClearBrowsingDataCompletedHandler> keep(handler);
    Schedule([keep] { keep->Invoke(S_OK); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* value) override {
    *value = scheme_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override {
    scheme_ = value;
    Log("profile.put_PreferredColorScheme " + std::to_string(static_cast<int>(value)));
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2Profile, ICoreWebView2Profile2>(iid);
  }
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme_ = COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO;
};

// The browser's own drop target, for a runtime that takes drops on its
// window itself (PAVO_STANDIN_BROWSER_DROP_TARGET=1): it takes nothing.
class BrowserDropTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return Refuse(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    return Refuse(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return Refuse(effect);
  }

 private:
  ~BrowserDropTarget() = default;
  static HRESULT Refuse(DWORD* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  std::atomic<ULONG> references_{1};
};

bool BrowserTakesDrops() {
  char value[8];
  DWORD length = GetEnvironmentVariableA("PAVO_STANDIN_BROWSER_DROP_TARGET", value, sizeof value);
  return length == 1 && value[0] == '1';
}

// "processfailed <kind> [<reason>]": the runtime's numbers.
class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs2> {
 public:
  ProcessFailedArgs(int kind, int reason) : kind_(kind), reason_(reason) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    *reason = static_cast<COREWEBVIEW2_PROCESS_FAILED_REASON>(reason_);
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2ProcessFailedEventArgs, ICoreWebView2ProcessFailedEventArgs2>(iid);
  }
  int kind_;
  int reason_;
};

class BrowserExitedArgs final : public Object<ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit BrowserExitedArgs(bool failed) : failed_(failed) {}
  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    *kind = failed_ ? COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED
                    : COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL;
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2BrowserProcessExitedEventArgs>(iid);
  }
  bool failed_;
};

class Script;

class WebView final : public Object<ICoreWebView2_22> {
 public:
  WebView() : settings_(Make<Settings>()), profile_(Make<Profile>()) {}

  // Handlers the host registered.
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> web_message;
  ComPtr<ICoreWebView2FrameCreatedEventHandler> frame_created;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> full_screen;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> close_requested;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<ICoreWebView2SourceChangedEventHandler> source_changed;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> content_loading;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  ComPtr<ICoreWebView2ServerCertificateErrorDetectedEventHandler> certificate_error;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> frame_navigation_completed;
  int reloads = 0;
  int navigations = 0;
  bool navigated = false;
  std::vector<std::string> filters;
  std::vector<std::string> scripts;
  BOOL contains_full_screen = FALSE;
  std::function<void()> on_first_navigation;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    Log("webview.get_Settings");
    *settings = ComPtr<ICoreWebView2Settings>(settings_.Get()).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = CoTaskCopy(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    source_ = Narrow(uri);
    navigated = true;
    ++navigations;
    Log("webview.Navigate " + source_);
    if (auto first = std::move(on_first_navigation)) Schedule(first);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    Log("webview.NavigateToString " + Escape(Narrow(html)));
    navigated = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    Log("webview.Reload");
    ++reloads;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return Keep("add_ProcessFailed", process_failed, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return Keep("add_NavigationStarting", navigation_starting, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return Keep("add_SourceChanged", source_changed, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    return Keep("add_ContentLoading", content_loading, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override {
    return Keep("add_NavigationCompleted", navigation_completed, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                               EventRegistrationToken* token) override {
    return Keep("add_FrameNavigationCompleted", frame_navigation_completed, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
      ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler,
      EventRegistrationToken* token) override {
    return Keep("add_ServerCertificateErrorDetected", certificate_error, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken) override {
    return S_OK;
  }
  // The main frame's navigation to `uri` starts: whether the host let it.
  bool StartNavigation(const std::string& uri) {
    Log("event.NavigationStarting " + uri);
    auto args = Make<NavigationArgs>(uri);
    if (navigation_starting) navigation_starting->Invoke(this, args.Get());
    BOOL cancelled = FALSE;
    args->get_Cancel(&cancelled);
    return !cancelled;
  }
  // The main frame's navigation ends, with a document or with `status`.
  void CompleteNavigation(BOOL success, int status) {
    Log("event.NavigationCompleted " + Flag(success) + " " + std::to_string(status));
    if (navigation_completed) {
      navigation_completed->Invoke(this, Make<NavigationCompletedArgs>(success, status).Get());
    }
  }
  // The certificate of the request to `uri` is not trusted: the action the
  // host chose (the runtime's default when nobody listens).
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION RaiseCertificateError(int status,
                                                                     const std::string& uri) {
    Log("event.ServerCertificateErrorDetected " + uri);
    auto args = Make<CertificateErrorArgs>(status, uri);
    if (certificate_error) certificate_error->Invoke(this, args.Get());
    return args->action();
  }
  // A navigation's document committed: the web view's source is its URL,
  // and the new document starts loading.
  void Commit(const std::string& uri) {
    source_ = uri;
    Log("event.SourceChanged " + uri);
    if (source_changed) source_changed->Invoke(this, Make<SourceChangedArgs>().Get());
    Log("event.ContentLoading");
    if (content_loading) content_loading->Invoke(this, Make<ContentLoadingArgs>().Get());
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    std::wstring wide = script ? script : L"";
    std::string text = Narrow(script);
    scripts.push_back(text);
    Log("webview.AddScriptToExecuteOnDocumentCreated length=" + std::to_string(wide.size()) + " " +
        Escape(text));
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> keep(handler);
    std::string id = "script-" + std::to_string(scripts.size());
    Schedule([keep, id] {
      if (keep) keep->Invoke(S_OK, Widen(id).c_str());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    Log("webview.ExecuteScript " + Escape(Narrow(script)));
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> keep(handler);
    Schedule([keep] {
      if (keep) keep->Invoke(S_OK, L"null");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return Keep("add_WebMessageReceived", web_message, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override {
    return S_OK;
  }
  // The runtime raises WebMessageReceived for the top-level document only;
  // a frame's messages reach a host that subscribes to that frame, which it
  // can only do from here.
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler,
                                             EventRegistrationToken* token) override {
    return Keep("add_FrameCreated", frame_created, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return Keep("add_NewWindowRequested", new_window, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
      EventRegistrationToken* token) override {
    return Keep("add_ContainsFullScreenElementChanged", full_screen, handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  remove_ContainsFullScreenElementChanged(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
    *value = contains_full_screen;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return Keep("add_WebResourceRequested", resource_requested, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    Log("webview.AddWebResourceRequestedFilter " + Narrow(uri) + " " +
        std::to_string(static_cast<int>(context)));
    filters.push_back(Narrow(uri));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return Keep("add_WindowCloseRequested", close_requested, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override {
    Log("webview.NavigateWithWebResourceRequest");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) override {
    Log("webview.get_Profile");
    *profile = ComPtr<ICoreWebView2Profile>(profile_.Get()).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    Log("webview.AddWebResourceRequestedFilterWithRequestSourceKinds " + Narrow(uri) + " " +
        std::to_string(static_cast<int>(context)) + " " + std::to_string(static_cast<int>(kinds)));
    filters.push_back(Narrow(uri));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) override {
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2, ICoreWebView2_2, ICoreWebView2_3, ICoreWebView2_4, ICoreWebView2_5,
                 ICoreWebView2_6, ICoreWebView2_7, ICoreWebView2_8, ICoreWebView2_9,
                 ICoreWebView2_10, ICoreWebView2_11, ICoreWebView2_12, ICoreWebView2_13,
                 ICoreWebView2_14, ICoreWebView2_15, ICoreWebView2_16, ICoreWebView2_17,
                 ICoreWebView2_18, ICoreWebView2_19, ICoreWebView2_20, ICoreWebView2_21,
                 ICoreWebView2_22>(iid);
  }
  HRESULT Token(EventRegistrationToken* token) {
    if (token) token->value = ++next_token_;
    return S_OK;
  }
  // An event subscription: logged, its handler kept for the script to raise.
  template <typename Handler>
  HRESULT Keep(const char* method, ComPtr<Handler>& slot, Handler* handler,
               EventRegistrationToken* token) {
    Log(std::string("webview.") + method);
    slot = ComPtr(handler);
    return Token(token);
  }

  ComPtr<Settings> settings_;
  ComPtr<Profile> profile_;
  std::string source_;
  std::int64_t next_token_ = 0;
};

class Controller final : public Object<ICoreWebView2Controller4> {
 public:
  explicit Controller(HWND parent) : webview_(Make<WebView>()) {
    static const bool registered = [] {
      WNDCLASSW window_class{};
      window_class.lpfnWndProc = DefWindowProcW;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"PavoStandinBrowser";
      return RegisterClassW(&window_class) != 0;
    }();
    (void)registered;
    // The browser's window: the first child of the host's container.
    browser_ = CreateWindowExW(0, L"PavoStandinBrowser", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (BrowserTakesDrops()) {
      // OLE holds a reference of its own.
      auto target = ComPtr<IDropTarget>::Adopt(new BrowserDropTarget());
      HRESULT result = RegisterDragDrop(browser_, target.Get());
      Log("browser.RegisterDragDrop " + std::to_string(static_cast<long>(result)));
    }
  }

  ComPtr<WebView> webview() const { return webview_; }
  HWND browser() const { return browser_; }
  ComPtr<ICoreWebView2FocusChangedEventHandler> got_focus, lost_focus;

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) override {
    *value = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    visible_ = value;
    Log("controller.put_IsVisible " + Flag(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* value) override {
    *value = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds_ = value;
    Log("controller.put_Bounds " + std::to_string(value.left) + " " + std::to_string(value.top) +
        " " + std::to_string(value.right) + " " + std::to_string(value.bottom));
    if (browser_)
      MoveWindow(browser_, value.left, value.top, value.right - value.left,
                 value.bottom - value.top, FALSE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    Log("controller.MoveFocus " + std::to_string(static_cast<int>(reason)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                         EventRegistrationToken* token) override {
    Log("controller.add_GotFocus");
    got_focus = ComPtr(handler);
    if (token) token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                          EventRegistrationToken* token) override {
    Log("controller.add_LostFocus");
    lost_focus = ComPtr(handler);
    if (token) token->value = 2;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    Log("controller.NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    Log("controller.Close");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override {
    Log("controller.get_CoreWebView2");
    *value = ComPtr<ICoreWebView2>(webview_.Get()).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* value) override {
    *value = zoom_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override {
    Log("controller.put_ZoomFactor " + std::to_string(value));
    if (!(value > 0)) return E_INVALIDARG;
    zoom_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
    *value = background_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    background_ = value;
    Log("controller.put_DefaultBackgroundColor " + ColorText(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
    *value = allow_drop_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    allow_drop_ = value;
    Log("controller.put_AllowExternalDrop " + Flag(value));
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2Controller, ICoreWebView2Controller2, ICoreWebView2Controller3,
                 ICoreWebView2Controller4>(iid);
  }
  ComPtr<WebView> webview_;
  HWND browser_ = nullptr;
  BOOL visible_ = FALSE;
  BOOL allow_drop_ = TRUE;
  RECT bounds_{};
  double zoom_ = 1.0;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
};

class ControllerOptions final : public Object<ICoreWebView2ControllerOptions3> {
 public:
  BOOL private_mode = FALSE;
  std::optional<COREWEBVIEW2_COLOR> background;
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
    *value = private_mode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    private_mode = value;
    Log("controller_options.put_IsInPrivateModeEnabled " + Flag(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
    *value = background.value_or(COREWEBVIEW2_COLOR{255, 255, 255, 255});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    background = value;
    Log("controller_options.put_DefaultBackgroundColor " + ColorText(value));
    return S_OK;
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2ControllerOptions, ICoreWebView2ControllerOptions2,
                 ICoreWebView2ControllerOptions3>(iid);
  }
};

// ---------------------------------------------------------------------------
// The command file: events raised once the host first navigates, at the
// newest controller and environment (a host that creates its web view again
// gets the rest of the script there).

struct Newest {
  ComPtr<Controller> controller;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2BrowserProcessExitedEventHandler> browser_exited;
};

Newest& Latest() {
  static Newest newest;
  return newest;
}

// Runs `next` once, from a thread timer after `milliseconds`.
void ResumeAfter(UINT milliseconds, std::function<void()> next) {
  static std::function<void()> pending;
  pending = std::move(next);
  SetTimer(nullptr, 0, milliseconds, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto run = std::move(pending);
    if (run) run();
  });
}

class Script {
 public:
  explicit Script(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Once per process, at the first navigation of the first web view.
  static void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char path[4096];
    DWORD length = GetEnvironmentVariableA("PAVO_STANDIN_SCRIPT", path, sizeof(path));
    if (length == 0 || length >= sizeof(path)) return;
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    auto script = std::make_shared<Script>(std::move(lines));
    Schedule([script] { script->Next(script); });
  }

 private:
  void Next(const std::shared_ptr<Script>& self) {
    if (index_ >= lines_.size()) return;
    const std::string line = lines_[index_++];
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : Substitute(line.substr(space + 1));
    auto resume = [self] { Schedule([self] { self->Next(self); }); };
    ComPtr<Controller> controller = Latest().controller;
    ComPtr<WebView> webview = controller->webview();
    if (command == "request") {
      const std::size_t split = rest.find(' ');
      request_ = RequestRecord{rest.substr(0, split), rest.substr(split + 1), {}, {}};
    } else if (command == "header") {
      const std::size_t colon = rest.find(':');
      std::string value = rest.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      request_.headers.emplace_back(rest.substr(0, colon), value);
    } else if (command == "body") {
      request_.body = rest;
    } else if (command == "send") {
      Log("event.WebResourceRequested " + request_.method + " " + request_.url);
      bool intercepted = false;
      for (const std::string& filter : webview->filters)
        intercepted |= FilterMatches(filter, request_.url);
      if (!intercepted || !webview->resource_requested) {
        Log("request not intercepted");
        return resume();
      }
      auto args = Make<ResourceRequestedArgs>(request_, resume);
      webview->resource_requested->Invoke(webview.Get(), args.Get());
      args->AfterHandler();
      return;
    } else if (command == "message") {
      const std::size_t split = rest.find(' ');
      Log("event.WebMessageReceived");
      if (webview->web_message) {
        auto args = Make<MessageArgs>(rest.substr(0, split), rest.substr(split + 1));
        webview->web_message->Invoke(webview.Get(), args.Get());
      }
    } else if (command == "leave") {
      // A document that posts a message as it is left ("leave <url> <sender>
      // <json>"): the runtime hands the message over, then the next
      // document commits, before the host's loop runs again.
      const std::size_t first = rest.find(' ');
      const std::size_t second = rest.find(' ', first + 1);
      Log("event.WebMessageReceived");
      if (webview->web_message) {
        auto args =
            Make<MessageArgs>(rest.substr(first + 1, second - first - 1), rest.substr(second + 1));
        webview->web_message->Invoke(webview.Get(), args.Get());
      }
      webview->Commit(rest.substr(0, first));
    } else if (command == "framemessage") {
      // A frame's window.chrome.webview.postMessage: never the web view's
      // WebMessageReceived, and no frame of this stand-in is offered to a
      // FrameCreated subscriber.
      Log(std::string("event.FrameWebMessage") +
          (webview->frame_created ? " frames opted in" : " dropped"));
    } else if (command == "newwindow") {
      Log("event.NewWindowRequested " + rest);
      if (webview->new_window)
        webview->new_window->Invoke(webview.Get(), Make<NewWindowArgs>(rest).Get());
    } else if (command == "navigate" || command == "startnavigation") {
      // "navigate" is a page's navigation that commits a document;
      // "startnavigation" one that never does (a download, a 204 answer).
      Log("event.NavigationStarting " + rest);
      auto args = Make<NavigationArgs>(rest);
      if (webview->navigation_starting) {
        webview->navigation_starting->Invoke(webview.Get(), args.Get());
      }
      BOOL cancelled = FALSE;
      args->get_Cancel(&cancelled);
      if (command == "navigate" && !cancelled) webview->Commit(rest);
    } else if (command == "navfail" || command == "certfail") {
      // "navfail <status> <url>": the main frame's navigation to <url> ends
      // without a document, with the web error status <status>. "certfail
      // <status> <url>": its certificate is not trusted: refused, it ends
      // cancelled; by default the runtime's own page shows.
      const std::size_t split = rest.find(' ');
      const int status = std::stoi(rest.substr(0, split));
      const std::string uri = rest.substr(split + 1);
      webview->StartNavigation(uri);
      const auto action = command == "navfail"
                              ? COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT
                              : webview->RaiseCertificateError(status, uri);
      switch (action) {
        case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL:
          webview->CompleteNavigation(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
          break;
        case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW:
          Log("runtime.proceeded");
          webview->Commit(uri);
          webview->CompleteNavigation(TRUE, 0);
          break;
        default:
          if (command == "certfail") Log("runtime.interstitial");
          webview->CompleteNavigation(FALSE, status);
          break;
      }
    } else if (command == "certresource") {
      // "certresource <status> <url>": a resource or a frame's document
      // whose certificate is not trusted.
      const std::size_t split = rest.find(' ');
      webview->RaiseCertificateError(std::stoi(rest.substr(0, split)), rest.substr(split + 1));
    } else if (command == "navok") {
      // The main frame's navigation to <url> commits a document.
      if (webview->StartNavigation(rest)) webview->Commit(rest);
      webview->CompleteNavigation(TRUE, 0);
    } else if (command == "ownpagedone") {
      // The document the host made from a string has loaded.
      webview->StartNavigation("about:blank");
      webview->CompleteNavigation(TRUE, 0);
    } else if (command == "framenavfail") {
      // "framenavfail <status>": a frame's navigation ends without a
      // document; the runtime reports it as the frame's, never through the
      // web view's NavigationCompleted.
      Log("event.FrameNavigationCompleted 0 " + rest);
      if (webview->frame_navigation_completed) {
        webview->frame_navigation_completed->Invoke(
            webview.Get(), Make<NavigationCompletedArgs>(FALSE, std::stoi(rest)).Get());
      }
    } else if (command == "activate") {
      // The window is activated again, as a user switching back to it.
      HWND root = GetAncestor(controller->browser(), GA_ROOT);
      Log("root.activate");
      if (root) SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, 0);
    } else if (command == "fullscreen") {
      webview->contains_full_screen = rest == "on";
      Log("event.ContainsFullScreenElementChanged " + rest);
      if (webview->full_screen) webview->full_screen->Invoke(webview.Get(), nullptr);
    } else if (command == "focus") {
      Log("event.GotFocus");
      if (controller->got_focus) controller->got_focus->Invoke(controller.Get(), nullptr);
    } else if (command == "close") {
      Log("event.WindowCloseRequested");
      if (webview->close_requested) webview->close_requested->Invoke(webview.Get(), nullptr);
    } else if (command == "root") {
      // What the host made of its top-level window: a title bar or none
      // (borderless full screen).
      HWND root = GetAncestor(controller->browser(), GA_ROOT);
      const LONG style = root ? GetWindowLongW(root, GWL_STYLE) : 0;
      Log("root.caption " + Flag((style & WS_CAPTION) == WS_CAPTION));
    } else if (command == "processfailed") {
      Log("event.ProcessFailed " + rest);
      int kind = 0, reason = 0;
      std::sscanf(rest.c_str(), "%d %d", &kind, &reason);
      if (webview->process_failed) {
        webview->process_failed->Invoke(webview.Get(), Make<ProcessFailedArgs>(kind, reason).Get());
      }
    } else if (command == "browserexited") {
      Log("event.BrowserProcessExited " + rest);
      if (Latest().browser_exited) {
        Latest().browser_exited->Invoke(Latest().environment.Get(),
                                        Make<BrowserExitedArgs>(rest == "failed").Get());
      }
    } else if (command == "browsercrash") {
      // One exit of the browser process: the runtime raises the web view's
      // ProcessFailed and the environment's BrowserProcessExited in no set
      // order ("exit-first" or "failed-first"), both before the host's loop
      // runs again.
      auto failed = [&] {
        Log("event.ProcessFailed 0");
        if (webview->process_failed) {
          webview->process_failed->Invoke(webview.Get(), Make<ProcessFailedArgs>(0, 0).Get());
        }
      };
      auto exited = [&] {
        Log("event.BrowserProcessExited failed");
        if (Latest().browser_exited) {
          Latest().browser_exited->Invoke(Latest().environment.Get(),
                                          Make<BrowserExitedArgs>(true).Get());
        }
      };
      if (rest == "exit-first") {
        exited();
        failed();
      } else {
        failed();
        exited();
      }
    } else if (command == "question") {
      // "question": whether the host's question (a dialog titled "Pavo")
      // is open; "question <button>": clicks that button in it, as a user.
      HWND question = FindWindowA("#32770", "Pavo");
      if (rest.empty()) {
        Log(std::string("question ") + (question && IsWindowVisible(question) ? "open" : "none"));
      } else if (HWND button = question ? FindWindowExA(question, nullptr, "Button", rest.c_str())
                                        : nullptr) {
        Log("question click " + rest);
        PostMessageW(button, BM_CLICK, 0, 0);
      } else {
        Log("question without " + rest);
      }
    } else if (command == "sleep") {
      // The UI thread stands still, as a busy one would: timers wait.
      Sleep(static_cast<DWORD>(std::stoul(rest)));
    } else if (command == "idle") {
      // The UI thread runs its loop for <ms> with nothing posted, so the
      // host's timers fire meanwhile.
      return ResumeAfter(static_cast<UINT>(std::stoul(rest)), resume);
    } else if (command == "awaitrecreated" || command == "awaitreload" ||
               command == "awaitnavigate") {
      // Goes on once the host has created its web view again and navigated
      // it, or reloaded the page, polling (the host may be in a dialog's
      // loop meanwhile).
      if (!awaiting_) {
        Log("await " + command);
        awaiting_ = true;
        awaited_controller_ = controller.Get();
        awaited_reloads_ = webview->reloads;
        awaited_navigations_ = webview->navigations;
      }
      const bool done = command == "awaitrecreated"
                            ? controller.Get() != awaited_controller_ && webview->navigated
                        : command == "awaitnavigate" ? webview->navigations > awaited_navigations_
                                                     : webview->reloads > awaited_reloads_;
      if (!done) {
        --index_;
        // Navigations, and reloads the user chose in a question, come from
        // the host's timers, which the system raises only while no posted
        // message waits: go on from a timer too.
        if (command != "awaitrecreated") return ResumeAfter(20, resume);
        Sleep(10);
        return resume();
      }
      awaiting_ = false;
      Log("awaited " + command);
    } else if (command == "log") {
      Log("note " + rest);
    } else if (command == "exit") {
      Log("exit " + rest);
      ExitProcess(static_cast<UINT>(std::stoul(rest.empty() ? "0" : rest)));
    } else {
      Log("unknown command " + command);
    }
    resume();
  }

  // "${KEY}" stands for the invoke key found in the host's scripts.
  std::string Substitute(std::string text) const {
    const std::string marker = "${KEY}";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
      text.replace(at, marker.size(), InvokeKey());
    }
    return text;
  }

  std::string InvokeKey() const {
    const std::string lead = "invokeKey = JSON.parse('\"";
    for (const std::string& script : Latest().controller->webview()->scripts) {
      std::size_t at = script.find(lead);
      if (at == std::string::npos) continue;
      at += lead.size();
      return script.substr(at, script.find('"', at) - at);
    }
    return "no-key";
  }

  std::vector<std::string> lines_;
  std::size_t index_ = 0;
  bool awaiting_ = false;
  Controller* awaited_controller_ = nullptr;
  int awaited_reloads_ = 0;
  int awaited_navigations_ = 0;
  RequestRecord request_;
};

// ---------------------------------------------------------------------------

class Environment final : public Object<ICoreWebView2Environment10> {
 public:
  ~Environment() override { Log("environment.released"); }
  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override {
    Log("environment.add_BrowserProcessExited");
    Latest().browser_exited = ComPtr(handler);
    if (token) token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    Log("environment.CreateCoreWebView2Controller " + WindowClass(parent));
    return Deliver(parent, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    *response = Make<Response>(content, status, reason, headers).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                                                     ICoreWebView2WebResourceRequest**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
    Log("environment.CreateCoreWebView2ControllerOptions");
    *options = Make<ControllerOptions>().Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    BOOL private_mode = FALSE;
    if (options) options->get_IsInPrivateModeEnabled(&private_mode);
    Log("environment.CreateCoreWebView2ControllerWithOptions " + WindowClass(parent) +
        " private=" + Flag(private_mode));
    return Deliver(parent, handler);
  }

 private:
  bool Implements(REFIID iid) const override {
    return AnyOf<ICoreWebView2Environment, ICoreWebView2Environment2, ICoreWebView2Environment3,
                 ICoreWebView2Environment4, ICoreWebView2Environment5, ICoreWebView2Environment6,
                 ICoreWebView2Environment7, ICoreWebView2Environment8, ICoreWebView2Environment9,
                 ICoreWebView2Environment10>(iid);
  }
  static std::string WindowClass(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return "parent=" + Narrow(name);
  }
  HRESULT Deliver(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (!handler) return E_POINTER;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> keep(handler);
    Schedule([keep, parent] {
      auto controller = Make<Controller>(parent);
      Latest().controller = controller;
      controller->webview()->on_first_navigation = [] { Script::Start(); };
      keep->Invoke(S_OK, controller.Get());
    });
    return S_OK;
  }
};

void LogOptions(ICoreWebView2EnvironmentOptions* options) {
  if (!options) {
    Log("options none");
    return;
  }
  auto text = [](auto* object, auto getter) {
    LPWSTR value = nullptr;
    (object->*getter)(&value);
    std::string narrow = Narrow(value);
    CoTaskMemFree(value);
    return narrow;
  };
  auto flag = [](auto* object, auto getter) {
    BOOL value = FALSE;
    return SUCCEEDED((object->*getter)(&value)) ? Flag(value) : std::string("?");
  };
  auto number = []<typename Object, typename Value>(
                    Object* object, HRESULT (STDMETHODCALLTYPE Object::*getter)(Value*)) {
    Value value{};
    return SUCCEEDED((object->*getter)(&value)) ? std::to_string(static_cast<int>(value))
                                                : std::string("?");
  };
  using O = ICoreWebView2EnvironmentOptions;
  Log("options.AdditionalBrowserArguments=" + text(options, &O::get_AdditionalBrowserArguments));
  Log("options.Language=" + text(options, &O::get_Language));
  Log("options.TargetCompatibleBrowserVersion=" +
      text(options, &O::get_TargetCompatibleBrowserVersion));
  Log("options.AllowSingleSignOnUsingOSPrimaryAccount=" +
      flag(options, &O::get_AllowSingleSignOnUsingOSPrimaryAccount));
  ComPtr<O> base(options);
  if (auto o = base.As<ICoreWebView2EnvironmentOptions2>()) {
    Log("options2.ExclusiveUserDataFolderAccess=" +
        flag(o.Get(), &ICoreWebView2EnvironmentOptions2::get_ExclusiveUserDataFolderAccess));
  }
  if (auto o = base.As<ICoreWebView2EnvironmentOptions3>()) {
    Log("options3.IsCustomCrashReportingEnabled=" +
        flag(o.Get(), &ICoreWebView2EnvironmentOptions3::get_IsCustomCrashReportingEnabled));
  }
  if (auto o = base.As<ICoreWebView2EnvironmentOptions4>()) {
    UINT32 count = 99;
    ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
    o->GetCustomSchemeRegistrations(&count, &registrations);
    Log("options4.CustomSchemeRegistrations=" + std::to_string(count));
  }
  if (auto o = base.As<ICoreWebView2EnvironmentOptions5>()) {
    Log("options5.EnableTrackingPrevention=" +
        flag(o.Get(), &ICoreWebView2EnvironmentOptions5::get_EnableTrackingPrevention));
  }
  if (auto o = base.As<ICoreWebView2EnvironmentOptions6>()) {
    Log("options6.AreBrowserExtensionsEnabled=" +
        flag(o.Get(), &ICoreWebView2EnvironmentOptions6::get_AreBrowserExtensionsEnabled));
  }
  if (auto o = base.As<ICoreWebView2EnvironmentOptions7>()) {
    Log("options7.ChannelSearchKind=" +
        number(o.Get(), &ICoreWebView2EnvironmentOptions7::get_ChannelSearchKind));
    Log("options7.ReleaseChannels=" +
        number(o.Get(), &ICoreWebView2EnvironmentOptions7::get_ReleaseChannels));
  }
  if (auto o = base.As<ICoreWebView2EnvironmentOptions8>()) {
    Log("options8.ScrollBarStyle=" +
        number(o.Get(), &ICoreWebView2EnvironmentOptions8::get_ScrollBarStyle));
  }
}

// A completion held back until the caller's wait has given up: with
// PAVO_STANDIN_LATE_ENVIRONMENT=1 the entry posts WM_QUIT and completes from
// a timer, which runs only once the queue is otherwise empty.
std::function<void()>& LateCompletion() {
  static std::function<void()> completion;
  return completion;
}

void CALLBACK CompleteLate(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  std::function<void()> completion = std::move(LateCompletion());
  LateCompletion() = nullptr;
  if (completion) completion();
}

bool CompletesLate() {
  char value[8];
  DWORD length = GetEnvironmentVariableA("PAVO_STANDIN_LATE_ENVIRONMENT", value, sizeof value);
  return length == 1 && value[0] == '1';
}

}  // namespace
}  // namespace pavo::standin

// The library's entry. Microsoft's loader enters a runtime folder's library
// here (under Wine it was seen to pass 1 and 0 for an installed runtime, 1
// and 1 for a folder named by the caller); the stand-in logs what it gets and
// hands back its environment.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL check_running_instance, int runtime_kind, PCWSTR user_data_folder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace pavo::standin;
  Log("loader.entry check_running_instance=" + Flag(check_running_instance) + " runtime_kind=" +
      std::to_string(runtime_kind) + " user_data_folder=" + Narrow(user_data_folder));
  // Which copy of the stand-in the loader entered.
  HMODULE self = nullptr;
  wchar_t path[MAX_PATH] = {};
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self)) {
    GetModuleFileNameW(self, path, MAX_PATH);
  }
  Log("loader.library " + Narrow(path));
  LogOptions(options);
  if (!handler) return E_POINTER;
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> keep(handler);
  if (CompletesLate()) {
    Log("loader.quit_before_completing");
    PostQuitMessage(0);
    // Nothing of the stand-in keeps this environment: the test watches the
    // host release it.
    LateCompletion() = [keep] {
      keep->Invoke(S_OK, Make<Environment>().Get());
      Log("environment.completed_late");
    };
    SetTimer(nullptr, 0, 200, CompleteLate);
    return S_OK;
  }
  Schedule([keep] {
    auto environment = Make<Environment>();
    Latest().environment = ComPtr<ICoreWebView2Environment>(environment.Get());
    keep->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}
