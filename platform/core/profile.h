#pragma once
// The application profile as the application framework offered it: values by
// section and entry under HKCU "Software\<company>\<application>".
#include <cstdint>
#include <string>
#include <vector>

namespace profile {

// The root key below HKCU, e.g. "Software\Corvane Corporation\Tessaly";
// empty until set, and then every call fails and returns the default.
void SetRoot(const std::string& root);
// The program's own root.
inline constexpr char kTessalyRoot[] = "Software\\Corvane Corporation\\Tessaly";
const std::string& Root();

// Sections with "\" are nested keys ("SubWindow\Position").
int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue = {});
bool GetProfileBinary(const std::string& section, const std::string& entry,
                      std::vector<std::uint8_t>& data);
bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
bool WriteProfileString(const std::string& section, const std::string& entry,
                        const std::string& value);
bool WriteProfileBinary(const std::string& section, const std::string& entry,
                        const std::vector<std::uint8_t>& data);

}  // namespace profile
