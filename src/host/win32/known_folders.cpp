#include "host/win32/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

struct CoTaskMemFreer {
  void operator()(wchar_t* memory) const { CoTaskMemFree(memory); }
};

std::optional<std::string> KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::unique_ptr<wchar_t, CoTaskMemFreer> owned(path);
  if (FAILED(result) || !path) return std::nullopt;
  return Narrow(path);
}

}  // namespace

KnownFolders WindowsKnownFolders() {
  KnownFolders folders;
  auto add = [&](BaseDirectory directory, REFKNOWNFOLDERID id) {
    if (auto path = KnownFolder(id)) folders[directory] = *path;
  };
  add(BaseDirectory::kAudio, FOLDERID_Music);
  add(BaseDirectory::kCache, FOLDERID_LocalAppData);
  add(BaseDirectory::kConfig, FOLDERID_RoamingAppData);
  add(BaseDirectory::kData, FOLDERID_RoamingAppData);
  add(BaseDirectory::kLocalData, FOLDERID_LocalAppData);
  add(BaseDirectory::kDesktop, FOLDERID_Desktop);
  add(BaseDirectory::kDocument, FOLDERID_Documents);
  add(BaseDirectory::kDownload, FOLDERID_Downloads);
  add(BaseDirectory::kHome, FOLDERID_Profile);
  add(BaseDirectory::kPicture, FOLDERID_Pictures);
  add(BaseDirectory::kPublic, FOLDERID_Public);
  add(BaseDirectory::kTemplate, FOLDERID_Templates);
  add(BaseDirectory::kVideo, FOLDERID_Videos);

  wchar_t temp[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length > 0 && length <= MAX_PATH) {
    std::wstring path(temp, length);
    // GetTempPathW ends the folder with a separator; the other folders do not.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    folders[BaseDirectory::kTemp] = Narrow(path);
  }
  return folders;
}

}  // namespace pavo::win32
