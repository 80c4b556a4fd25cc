#pragma once
// The registry: hives of keys with typed values, each hive one text file in
// the hive folder (folders.h), written whole to a temporary file and renamed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reg {

enum class Hive { CurrentUser, LocalMachine };

struct Value {
    enum class Type { String, Dword, Binary };
    Type type = Type::String;
    std::string str;                // String: code-page bytes
    std::uint32_t dword = 0;        // Dword
    std::vector<std::uint8_t> bin;  // Binary

    static Value String(std::string s);
    static Value Dword(std::uint32_t v);
    static Value Binary(std::vector<std::uint8_t> b);
    bool operator==(const Value&) const = default;
};

// Key paths use "\" between names and are case-insensitive, as on Windows.
// Every call reads the hive file when it changed on disk; every change takes
// the hive's lock, re-reads and writes the file, so two processes writing at
// once lose nothing. A damaged hive file is renamed aside with a message in
// the log and the hive starts empty; the newest five damaged copies are kept.
class Registry {
public:
    static Registry& Instance();

    bool KeyExists(Hive hive, const std::string& path);
    bool CreateKey(Hive hive, const std::string& path);
    // Deletes the key with all its subkeys and values.
    bool DeleteKey(Hive hive, const std::string& path);

    std::optional<Value> QueryValue(Hive hive, const std::string& path, const std::string& name);
    // Creates the key when missing.
    bool SetValue(Hive hive, const std::string& path, const std::string& name, const Value& value);
    bool DeleteValue(Hive hive, const std::string& path, const std::string& name);

    std::vector<std::string> EnumSubkeys(Hive hive, const std::string& path);
    std::vector<std::string> EnumValues(Hive hive, const std::string& path);

    // Forgets what was read, so the next call reads the hive folder anew
    // (tests that change the folder use it).
    void Reset();
};

}  // namespace reg
