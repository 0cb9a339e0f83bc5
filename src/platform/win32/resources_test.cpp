// The resources of datdesk.exe as Windows reads them: the manifest the loader acts on, the
// version and the icon that Explorer shows in the file's properties.

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h builds on windows.h.
#include <shellapi.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

// datdesk.exe loaded for its resources only.
class ProgramResources {
 public:
  ProgramResources()
      : module_(LoadLibraryExA(DATDESK_EXE_PATH, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ProgramResources() {
    if (module_) FreeLibrary(module_);
  }
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;

  HMODULE module() const { return module_; }

 private:
  HMODULE module_;
};

std::string_view ResourceBytes(HMODULE module, LPCSTR type, int id) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) return {};
  return {static_cast<const char*>(LockResource(LoadResource(module, found))),
          SizeofResource(module, found)};
}

TEST(ProgramResourcesTest, TheManifestAsksForCommonControls6SystemDpiAndNamesWindows10) {
  ProgramResources program;
  ASSERT_NE(program.module(), nullptr);
  const std::string_view manifest = ResourceBytes(program.module(), RT_MANIFEST, 1);
  for (
      const char* part :
      {R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
       R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)",
       R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"}) {
    EXPECT_NE(manifest.find(part), std::string_view::npos) << part;
  }
  // The tests carry the same manifest, and this one runs under it.
  EXPECT_EQ(ResourceBytes(GetModuleHandleA(nullptr), RT_MANIFEST, 1), manifest);
}

// The common controls of version 6 come from their side-by-side assembly, which the loader
// picks only under the manifest; without it, from the system folder. (DllGetVersion would say
// which, but Wine's answers 5.81 from either place.)
TEST(ProgramResourcesTest, TheManifestBringsCommonControls6) {
  HMODULE controls = GetModuleHandleA("comctl32.dll");
  ASSERT_NE(controls, nullptr);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(controls, path, MAX_PATH);
  std::string folder = path;
  for (char& letter : folder)
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  EXPECT_NE(folder.find("\\winsxs\\amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
            std::string::npos)
      << path;
}

TEST(ProgramResourcesTest, TheVersionIsTheProjects) {
  std::vector<char> info(GetFileVersionInfoSizeA(DATDESK_EXE_PATH, nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(
      GetFileVersionInfoA(DATDESK_EXE_PATH, 0, static_cast<DWORD>(info.size()), info.data()));
  const auto text = [&](const std::string& name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string query = "\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
      return std::string();
    }
    return std::string(value, length > 0 ? length - 1 : 0);
  };
  EXPECT_EQ(text("ProductName"), "DatDesk");
  EXPECT_EQ(text("FileDescription"), "DatDesk");
  EXPECT_EQ(text("ProductVersion"), DATDESK_VERSION);
  EXPECT_EQ(text("FileVersion"), DATDESK_VERSION);
  EXPECT_EQ(text("OriginalFilename"), "datdesk.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// What Explorer shows: the file's one icon, stored in every size the shell asks for.
TEST(ProgramResourcesTest, TheIconComesInTheSizesTheShellShows) {
  EXPECT_EQ(ExtractIconExA(DATDESK_EXE_PATH, -1, nullptr, nullptr, 0), 1u);
  ProgramResources program;
  ASSERT_NE(program.module(), nullptr);
  // The icon group: a count at byte 4, then 14 bytes an image, its width first (0 for 256).
  const std::string_view group = ResourceBytes(program.module(), RT_GROUP_ICON, 1);
  ASSERT_GE(group.size(), 6u);
  const auto count = static_cast<unsigned char>(group[4]);
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::vector<int> widths;
  for (size_t image = 0; image < count; ++image) {
    const auto width = static_cast<unsigned char>(group[6 + 14 * image]);
    widths.push_back(width == 0 ? 256 : width);
  }
  EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

}  // namespace
