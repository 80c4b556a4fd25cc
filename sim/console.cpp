#include "sim/console.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "sim/simulator.h"

namespace sim {
namespace {

// One byte in hex ("98", "0x98"); false for anything else.
bool ParseByte(const std::string& word, std::uint8_t& out) {
    std::string digits = word;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    }
    if (digits.empty() || digits.size() > 2) {
        return false;
    }
    unsigned value = 0;
    for (char c : digits) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(d);
    }
    out = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

std::string CConsole::Help() {
    return "commands:\n"
           "  off                      switch the system off at the unit\n"
           "  unplug                   pull the interface kit out\n"
           "  report ADDR CODE [DATA]  send a report from reply address ADDR (hex bytes,\n"
           "                           e.g. report 98 70 01 02)\n"
           "  help                     this list\n";
}

std::string CConsole::Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    if (!(in >> command)) {
        return {};
    }
    std::vector<std::string> args;
    for (std::string word; in >> word;) {
        args.push_back(word);
    }
    if (command == "help") {
        return Help();
    }
    if (command == "off" && args.empty()) {
        m_sim.SwitchOff();
        return "the system is switched off at the unit\n";
    }
    if (command == "unplug" && args.empty()) {
        m_sim.CloseLink();
        return "the kit is pulled out\n";
    }
    if (command == "report") {
        if (args.size() < 2 || args.size() - 2 > kMaxReportData) {
            return "report: give the reply address, the code and at most " +
                   std::to_string(kMaxReportData) + " data bytes, in hex\n";
        }
        std::vector<std::uint8_t> bytes(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!ParseByte(args[i], bytes[i])) {
                return "report: \"" + args[i] + "\" is not a byte in hex\n";
            }
        }
        m_sim.SendReport(bytes[0], bytes[1], {bytes.begin() + 2, bytes.end()});
        return "report sent\n";
    }
    return "unknown command \"" + line + "\"; help lists the commands\n";
}

}  // namespace sim
