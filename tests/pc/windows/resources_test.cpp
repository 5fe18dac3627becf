// quorel.exe's resources as Windows reads them: the version information that
// Explorer's properties show, and the manifest that lets its paths be long.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Each char is widened on its own, with no code page conversion, so only ASCII text comes through
// unchanged.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The pointer VerQueryValueW gives lies inside info, so the text is copied out up to its
// terminating zero. A name that is absent or has no value gives an empty string, which then fails
// the caller's comparison instead of stopping the test here.
std::wstring VersionValue(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return L"";
    return static_cast<const wchar_t*>(value);
}

TEST(Resources, VersionInformation) {
    const std::wstring exe = Wide(QUOREL_BINARY);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &handle);
    ASSERT_GT(size, 0u) << "quorel.exe has no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
    EXPECT_EQ(VersionValue(info, L"ProductName"), L"quorel");
    EXPECT_EQ(VersionValue(info, L"ProductVersion"), Wide(QUOREL_TEST_VERSION));
    EXPECT_EQ(VersionValue(info, L"FileVersion"), Wide(QUOREL_TEST_VERSION));
    EXPECT_EQ(VersionValue(info, L"OriginalFilename"), L"quorel.exe");
    EXPECT_NE(VersionValue(info, L"FileDescription").find(L"OMF"), std::wstring::npos);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" is the fixed, binary part of the version data. fixed points into info,
    // so info has to live as long as it is read.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const std::string version = QUOREL_TEST_VERSION;
    // The high word is the major number and the low word the minor: 0x00010002 gives "1.2". The
    // comparison therefore holds only for a version written as two numbers with one dot.
    EXPECT_EQ(std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                  std::to_string(LOWORD(fixed->dwProductVersionMS)),
              version);
}

TEST(Resources, ManifestAsksForLongPathsAndNamesTheSystems) {
    // Loaded as data, the executable is mapped for its resources only: none of its code runs and
    // its imports are not resolved.
    const HMODULE image =
        LoadLibraryExW(Wide(QUOREL_BINARY).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    // Type 24 is RT_MANIFEST, and 1 is the number under which an executable carries its own
    // manifest.
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no application manifest";
    const HGLOBAL loaded = LoadResource(image, found);
    // A resource has no terminating zero, so its size bounds the string. The bytes are copied
    // before FreeLibrary, which unmaps the memory that LockResource points to.
    const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                               SizeofResource(image, found));
    FreeLibrary(image);
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
    // Windows 10 and 11.
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(manifest.find('@'), std::string::npos) << "a value left unfilled";
}

}  // namespace
