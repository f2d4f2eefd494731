// The real pavo-desktop.exe: its resources and imports read from the file,
// and its main window on screen until it is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/win32/unique_handle.h"
#include "standin_registration.h"
#include "support/os/windows/wide_text.h"

#if !defined(PAVO_DESKTOP_EXE) || !defined(PAVO_STANDIN_RUNTIME_DIR)
#error \
    "PAVO_DESKTOP_EXE and PAVO_STANDIN_RUNTIME_DIR must name the program and the runtime stand-in"
#endif

namespace pavo::win32 {
namespace {

std::wstring ProgramPath() { return testing::BuildTreePath(PAVO_DESKTOP_EXE); }

class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_.reset(LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(image_) << "cannot map " << PAVO_DESKTOP_EXE;
  }
  // The module handle of a resource-only mapping carries flags in its low bits.
  const BYTE* Base() const {
    return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(image_.get()) & ~ULONG_PTR{3});
  }
  const IMAGE_NT_HEADERS64* Headers() const {
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base());
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(Base() + dos->e_lfanew);
  }
  std::string Resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(image_.get(), name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(image_.get(), found);
    auto* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(image_.get(), found)) : std::string();
  }

  UniqueModule image_;
};

TEST_F(ProgramFileTest, IsAGuiProgramThatImportsOnlySystemLibraries) {
  const IMAGE_NT_HEADERS64* headers = Headers();
  ASSERT_EQ(headers->Signature, DWORD{IMAGE_NT_SIGNATURE});
  EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(headers->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  const IMAGE_DATA_DIRECTORY& directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(directory.VirtualAddress, 0u);
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  std::vector<std::string> imports;
  for (auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(Base() + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    std::string name(reinterpret_cast<const char*>(Base() + entry->Name));
    imports.push_back(name);
    // A MinGW runtime library would have to ship beside the program.
    SCOPED_TRACE(name);
    wchar_t found[MAX_PATH] = {};
    EXPECT_NE(SearchPathW(system, Widen(name).c_str(), nullptr, MAX_PATH, found, nullptr), 0u)
        << name << " is not a system library";
  }
  EXPECT_FALSE(imports.empty());
}

TEST_F(ProgramFileTest, MainThreadReservesOneMebibyteOfStack) {
  EXPECT_EQ(Headers()->OptionalHeader.SizeOfStackReserve, ULONGLONG{1024 * 1024});
}

// The program's folder is what the installer packs: beside the program,
// Microsoft's loader (which the program loads from there only) and the SDK's
// licence and notices.
TEST_F(ProgramFileTest, FolderHoldsTheLoaderAndItsLicence) {
  const std::wstring program = ProgramPath();
  const std::wstring folder = program.substr(0, program.find_last_of(L"\\/"));
  UniqueModule loader(LoadLibraryExW((folder + L"\\WebView2Loader.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  EXPECT_TRUE(loader) << "no WebView2Loader.dll beside the program";
  for (const wchar_t* name : {L"WebView2-LICENSE.txt", L"WebView2-NOTICE.txt"}) {
    SCOPED_TRACE(Narrow(name));
    const DWORD attributes = GetFileAttributesW((folder + L"\\" + name).c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(ProgramFileTest, ManifestOnlyAsksForCommonControlsSix) {
  int manifests = 0;
  EnumResourceNamesW(
      image_.get(), MAKEINTRESOURCEW(24),  // RT_MANIFEST
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&manifests));
  EXPECT_EQ(manifests, 1);

  std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  auto count = [&](const std::string& needle) {
    int n = 0;
    for (auto at = manifest.find(needle); at != std::string::npos;
         at = manifest.find(needle, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("<dependency>"), 1);
  EXPECT_EQ(count("<assemblyIdentity"), 1);
  EXPECT_EQ(count("name=\"Microsoft.Windows.Common-Controls\""), 1);
  EXPECT_EQ(count("version=\"6.0.0.0\""), 1);
  EXPECT_EQ(count("publicKeyToken=\"6595b64144ccf1df\""), 1);
  EXPECT_EQ(count("language=\"*\""), 1);
  EXPECT_EQ(count("processorArchitecture=\"*\""), 1);
  // Nothing but the dependency: no trust, compatibility or application entries.
  EXPECT_EQ(count("<trustInfo"), 0);
  EXPECT_EQ(count("<compatibility"), 0);
  EXPECT_EQ(count("<application"), 0);
}

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramFileTest, IconGroupHoldsSixSizes) {
  std::string group = Resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, sizeof count);
  ASSERT_EQ(count, 6);
  ASSERT_EQ(group.size(), 6 + count * sizeof(IconGroupEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    IconGroupEntry entry;
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    sizes.push_back(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.width, entry.height);
    EXPECT_EQ(entry.bit_count, 32);
    std::string image = Resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id));  // RT_ICON
    EXPECT_EQ(image.size(), entry.bytes);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST_F(ProgramFileTest, VersionBlockNamesPavoZeroOneZero) {
  std::wstring path = ProgramPath();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  constexpr DWORD kZeroOne = 0x00000001;  // major 0 in the high word, minor 1 in the low
  EXPECT_EQ(fixed->dwFileVersionMS, kZeroOne);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);  // patch 0, build 0
  EXPECT_EQ(fixed->dwProductVersionMS, kZeroOne);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  struct Field {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Field fields[] = {{L"FileDescription", L"Pavo"},
                          {L"ProductName", L"Pavo"},
                          {L"FileVersion", L"0.1.0"},
                          {L"ProductVersion", L"0.1.0"}};
  for (const Field& field : fields) {
    SCOPED_TRACE(Narrow(field.name));
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + field.name;
    wchar_t* value = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_STREQ(value, field.value);
  }
}

// Waits for a window of this class and title that belongs to the process.
HWND WaitForWindow(DWORD process_id, DWORD timeout_ms) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
    for (HWND window = FindWindowW(L"Shell Window", L"Pavo"); window;
         window = FindWindowExW(nullptr, window, L"Shell Window", L"Pavo")) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_id && IsWindowVisible(window)) return window;
    }
    Sleep(100);
  }
  return nullptr;
}

std::string ReadWholeFile(const std::wstring& path) {
  UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    return {};
  }
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

TEST(Program, OpensThePavoWindowAndExitsWithZeroWhenClosed) {
  // The runtime stand-in fills the window (without a runtime the program
  // would stop at the missing-runtime notice) and logs what it is asked.
  const std::wstring log_path = testing::FreshStandinLog(L"pavo-program-test");
  SetEnvironmentVariableW(L"PAVO_STANDIN_LOG", log_path.c_str());
  testing::InstalledStandin standin(testing::BuildTreePath(PAVO_STANDIN_RUNTIME_DIR));
  ASSERT_TRUE(standin.registered());
  std::wstring path = ProgramPath();
  // Arguments are ignored.
  std::wstring command = L"\"" + path + L"\" --url https://x.test/ -h file.txt";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  UniqueKernelHandle process_handle(process.hProcess), thread_handle(process.hThread);

  HWND window = WaitForWindow(process.dwProcessId, 60000);
  if (!window) TerminateProcess(process.hProcess, 1);
  ASSERT_NE(window, nullptr) << "no window titled Pavo appeared";
  // The window is shown before its web view is made; the changes below are
  // meant for a window that has one (the web view's last subscription).
  bool made = false;
  for (int waited = 0; waited < 600 && !made; ++waited) {
    made = ReadWholeFile(log_path).find("webview.add_ContainsFullScreenElementChanged") !=
           std::string::npos;
    if (!made) Sleep(100);
  }
  if (!made) TerminateProcess(process.hProcess, 1);
  ASSERT_TRUE(made) << "the web view was not made: " << ReadWholeFile(log_path);

  // Wine's display runs at 96 DPI, where the client area is exactly the
  // configured logical size in device pixels.
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 832);

  // Dragging the frame smaller stops at the minimum.
  SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 720);
  EXPECT_EQ(client.bottom, 560);

  PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD waited = WaitForSingleObject(process.hProcess, 60000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the program did not exit after the close";
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  EXPECT_EQ(exit_code, 0u);

  // The web view filled the client area and followed its size, and was
  // closed before its window went.
  std::string log = ReadWholeFile(log_path);
  DeleteFileW(log_path.c_str());
  EXPECT_NE(log.find("controller.put_Bounds 0 0 1280 832"), std::string::npos) << log;
  EXPECT_NE(log.find("controller.put_Bounds 0 0 720 560"), std::string::npos) << log;
  EXPECT_NE(log.find("controller.Close"), std::string::npos) << log;
}

}  // namespace
}  // namespace pavo::win32
