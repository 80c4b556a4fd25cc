// Outside bytes through the core's readers: the first byte picks code-page
// text, an INI file or a registry hive file; the rest is the input. Each
// reader must survive anything and keep its promises.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "fuzz/fuzz_scratch.h"
#include "platform/core/folders.h"
#include "platform/core/ini_file.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/text.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void Text(const std::string& bytes) {
    for (std::size_t max : {std::size_t(0), std::size_t(1), bytes.size() / 2, bytes.size()}) {
        std::size_t n = cp932::CutLength(bytes, max);
        Check(n <= max && n <= bytes.size());
        // A cut never ends on a lead byte whose trail it dropped; a text that
        // fits stays whole.
        std::size_t i = 0;
        while (i < n) {
            i += cp932::IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        }
        Check(i == n || n == bytes.size());
    }
    std::string utf8 = cp932::ToUtf8(bytes);
    std::string back = cp932::FromUtf8(utf8);
    Check(cp932::FromUtf16(cp932::ToUtf16(back)) == cp932::FromUtf8(cp932::ToUtf8(back)));
    Check(cp932::CompareNoCase(bytes, bytes) == 0);
    std::string half = bytes.substr(0, bytes.size() / 2);
    int a = cp932::CompareNoCase(bytes, half);
    int b = cp932::CompareNoCase(half, bytes);
    Check((a > 0) - (a < 0) == -((b > 0) - (b < 0)));
}

// The INI files live in memory: every lookup reads its file, and on disk
// each write would be flushed and renamed.
std::map<std::filesystem::path, std::string> g_iniFiles;

const ini::Storage kIniInMemory{[](const std::filesystem::path& file, std::string& bytes) {
                                    auto it = g_iniFiles.find(file);
                                    if (it == g_iniFiles.end()) {
                                        return false;
                                    }
                                    bytes = it->second;
                                    return true;
                                },
                                [](const std::filesystem::path& file, const std::string& bytes) {
                                    g_iniFiles[file] = bytes;
                                    return true;
                                }};

void Ini(const std::string& bytes) {
    const std::filesystem::path file = "fuzz.ini";
    g_iniFiles[file] = bytes;
    for (const std::string& section : ini::GetPrivateProfileSections(file)) {
        // The number is read through the string lookup: one call runs both.
        for (const std::string& key : ini::GetPrivateProfileKeys(section, file)) {
            ini::GetPrivateProfileInt(section, key, 0, file);
        }
        if (ini::WritePrivateProfileString(section, "FuzzKey", "value", file)) {
            Check(ini::GetPrivateProfileString(section, "fuzzkey", "", file) == "value");
        }
    }
    Check(ini::WritePrivateProfileString("Fuzz Section", "k", "v", file));
    Check(ini::GetPrivateProfileString("fuzz section", "K", "", file) == "v");
    Check(ini::DeletePrivateProfileKey("Fuzz Section", "", file));
    // Nothing stays for the next input: it parses its own bytes, and what an
    // input leaves allocated makes libFuzzer run it again to look for leaks.
    ini::ForgetParsedFiles();
    g_iniFiles.clear();
}

void Hive(const std::string& bytes) {
    Check(folders::WriteFileAtomic(folders::HiveFolder() / "HKEY_CURRENT_USER.hive", bytes));
    auto& r = reg::Registry::Instance();
    r.Reset();
    for (const std::string& k : r.EnumSubkeys(reg::Hive::CurrentUser, "")) {
        for (const std::string& v : r.EnumValues(reg::Hive::CurrentUser, k)) {
            Check(r.QueryValue(reg::Hive::CurrentUser, k, v).has_value());
        }
    }
    Check(r.SetValue(reg::Hive::CurrentUser, "Fuzz", "v", reg::Value::String(bytes)));
    r.Reset();
    auto v = r.QueryValue(reg::Hive::CurrentUser, "fuzz", "V");
    Check(v && v->str == bytes);
    r.Reset();
    // The damaged copies of this input go with it: the next input starts
    // from the same folder.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folders::HiveFolder(), ec)) {
        if (e.path().filename().string().find(".damaged-") != std::string::npos) {
            std::filesystem::remove(e.path(), ec);
        }
    }
}

// Every folder inside one temporary folder, set up on the first input (the
// seed driver calls no initialiser), so that no run touches the user's files.
void UseTemporaryFolders() {
    static const bool done = [] {
        // In memory where the system has it: every input writes and syncs
        // files, which on a disk would make the run wait on the disk.
        const std::string root = fuzzscratch::MakeFolder("tessaly-fuzz");
        Check(!root.empty());
        setenv("TESSALY_HOME", (root + "/home").c_str(), 1);
        setenv("TESSALY_WINDIR", (root + "/windows").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        logs::SetSink([](const std::string&) {});  // damaged hives are the usual case here
        ini::SetStorage(&kIniInMemory);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    UseTemporaryFolders();
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            Text(bytes);
            break;
        case 1:
            Ini(bytes);
            break;
        default:
            Hive(bytes);
            break;
    }
    return 0;
}
