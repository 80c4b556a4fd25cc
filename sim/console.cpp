/*
 * Turns one typed line at a time into calls on the simulator and returns the text to show the
 * user. Run splits the line into words, answers the simple commands itself and hands md, cd, tuner
 * and the unit controls to a method each, which checks the words before it changes the simulation.
 * What the units hold is read from a copy taken with GetState, and changed through the simulator's
 * calls or inside Modify. Discs taken out of the CD changer are remembered here, while those of
 * the MD decks are looked up in the simulation's state and then in the scenario given at
 * construction.
 */
#include "sim/console.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "sim/simulator.h"
#include "sim/unit.h"

namespace sim {
namespace {

// One byte in hex ("98", "0x98"); false for anything else.
bool ParseByte(const std::string& word, std::uint8_t& out) {
    std::string digits = word;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // The prefix goes only when something follows it: "0x98" becomes "98", while a bare "0x"
        // stays whole and fails at the x.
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
        // "98" gives 9, then 9 * 16 + 8 = 152. With two digits at most the value stays within 255,
        // so the cast below loses nothing.
        value = value * 16 + static_cast<unsigned>(d);
    }
    // Written only on success, so a caller's default in out survives a bad word; RunControl counts
    // on this.
    out = static_cast<std::uint8_t>(value);
    return true;
}

// A whole number in [min, max]; false for anything else.
bool ParseCount(const std::string& word, int min, int max, int& out) {
    // The digit test keeps out signs and blanks, and six digits at most keep the number within
    // int, so std::stoi cannot throw.
    if (word.empty() || word.size() > 6 ||
        word.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // A number outside the range is still written to out, so out means nothing after a false.
    out = std::stoi(word);
    return out >= min && out <= max;
}

}  // namespace

std::string CConsole::Help() {
    return "commands:\n"
           "  off                      switch the system off at the unit\n"
           "  unplug                   pull the interface kit out\n"
           "  report ADDR CODE [DATA]  send a report from reply address ADDR (hex bytes,\n"
           "                           e.g. report 98 70 01 02)\n"
           "  md A|B edit erase N | divide N SECONDS | combine N | move N TO | title TEXT\n"
           "                           an edit at the MD deck of its current disc\n"
           "  md A|B disc N [play|cue|record]   the MD changer loads disc N\n"
           "  md A|B rec | stop        the MD deck's REC and STOP buttons\n"
           "  md A|B eject N           the deck's eject button: the disc of slot N out\n"
           "  md A|B insert N          the disc of slot N put in again as it was ejected\n"
           "                           (or the scenario's), into that slot if it is empty\n"
           "  md A|B exchange [N]      the disc in the loaded slot taken out and one put in\n"
           "                           its place, which the deck reads in anew: the same\n"
           "                           disc, or with N the disc last ejected from slot N\n"
           "  md A|B sfedit on|off     the deck left in S.F Edit mode, or out of it\n"
           "  tuner band BAND          the tuner's band button, until BAND\n"
           "  tuner preset BAND N FREQ a station stored at the tuner: FREQ (10 kHz on\n"
           "                           FM, kHz on the others) in preset N of BAND\n"
           "                           (0 FM, 1 AM, 2 LW, 3 MW, 4 SW)\n"
           "  cd tray N                open and close the CD changer's tray N: its disc\n"
           "                           is taken out, or the one taken out put back\n"
           "  silent ADDR SECONDS      the unit at bus address ADDR (hex) answers nothing\n"
           "                           for SECONDS, then answers again\n"
           "  refuse ADDR OP [0E|0F]   the unit refuses request OP (0F unless told)\n"
           "  clear ADDR               the unit answers as it should again\n"
           "  help                     this list\n";
}

std::string CConsole::Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    // A line of blanks yields no word and gets the same empty answer as an empty line.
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
    // With words after it, "off" is not taken as the command and ends in the unknown command
    // answer; so does "unplug".
    if (command == "off" && args.empty()) {
        m_sim.SwitchOff();
        return "the system is switched off at the unit\n";
    }
    if (command == "unplug" && args.empty()) {
        m_sim.CloseLink();
        return "the kit is pulled out\n";
    }
    if (command == "report") {
        // The first test also keeps the unsigned size() - 2 from wrapping round. Length, 00, 60,
        // address and code take five bytes, which with 60 of data make the full frame of 65.
        if (args.size() < 2 || args.size() - 2 > kMaxReportData) {
            return "report: give the reply address, the code and at most " +
                   std::to_string(kMaxReportData) + " data bytes, in hex\n";
        }
        // Every word is parsed before anything is sent, so one bad byte means no report at all.
        std::vector<std::uint8_t> bytes(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!ParseByte(args[i], bytes[i])) {
                return "report: \"" + args[i] + "\" is not a byte in hex\n";
            }
        }
        // "report 98 70 01 02" sends code 70 from address 98 with data 01 02. With two words the
        // range is empty and the report carries no data.
        m_sim.SendReport(bytes[0], bytes[1], {bytes.begin() + 2, bytes.end()});
        return "report sent\n";
    }
    if (command == "md") {
        // The text of a title is the rest of the line after "title".
        const std::size_t at = line.find(" title ");
        // Cut from the raw line and not joined from args, so that blanks inside the title survive;
        // 7 is the length of " title ". Without that text the rest is empty, which RunMd turns
        // down for a title.
        return RunMd(args, at == std::string::npos ? std::string() : line.substr(at + 7));
    }
    if (command == "cd") {
        return RunCd(args);
    }
    if (command == "tuner") {
        return RunTuner(args);
    }
    if (command == "silent" || command == "refuse" || command == "clear") {
        return RunControl(command, args);
    }
    return "unknown command \"" + line + "\"; help lists the commands\n";
}

// Each branch tests the word count and the numbers together with the command word, so a malformed
// line drops through to the usage text without reaching the deck. What the simulator says to a
// well-formed one is kept in taken.
std::string CConsole::RunMd(const std::vector<std::string>& args, const std::string& rest) {
    const std::string usage = "md: see help for the deck's commands\n";
    if (args.size() < 2 || (args[0] != "A" && args[0] != "a" && args[0] != "B" && args[0] != "b")) {
        return usage;
    }
    // Only A or B, in either case, gets past the check above, so whatever is not B is deck A.
    const std::uint8_t address = args[0] == "B" || args[0] == "b" ? 0xB1 : 0xB0;
    const std::string& what = args[1];
    bool taken = false;
    int a = 0;
    int b = 0;
    if (what == "rec" && args.size() == 2) {
        taken = m_sim.MdRecordButton(address);
    } else if (what == "stop" && args.size() == 2) {
        taken = m_sim.MdStopButton(address);
    } else if (what == "eject" && args.size() == 3 && ParseCount(args[2], 1, 400, a)) {
        taken = m_sim.MdEject(address, a);
    } else if (what == "insert" && args.size() == 3 && ParseCount(args[2], 1, 400, a)) {
        const std::optional<MdDisc> disc = DiscOutOf(address, a);
        // With no disc known for the slot there is nothing to offer the deck, so it is not asked.
        if (!disc) {
            return "md: the scenario has no disc in slot " + args[2] + "\n";
        }
        taken = m_sim.MdPutInDisc(address, *disc);
    } else if (what == "exchange" && args.size() == 2) {
        // The same disc taken out and put in again.
        const Scenario state = m_sim.GetState();
        const MdDeckState& deck = address == 0xB1 ? state.mdB : state.mdA;
        // The loaded slot is held in two status bytes, high byte first: 01 2C is slot 300.
        const int slot = deck.status[0] << 8 | deck.status[1];
        const auto in = std::find_if(deck.discs.begin(), deck.discs.end(),
                                     [slot](const MdDisc& d) { return d.slot == slot; });
        // When the loaded slot has no disc the && stops before the end iterator is dereferenced,
        // and the answer is that the deck does not take it. The iterator points into the local
        // copy, which has to live until the call is done.
        taken = in != deck.discs.end() && m_sim.MdExchangeDisc(address, *in);
    } else if (what == "exchange" && args.size() == 3 && ParseCount(args[2], 1, 400, a)) {
        const std::optional<MdDisc> disc = DiscOutOf(address, a);
        if (!disc) {
            return "md: the scenario has no disc in slot " + args[2] + "\n";
        }
        taken = m_sim.MdExchangeDisc(address, *disc, a);
    } else if (what == "disc" && (args.size() == 3 || args.size() == 4) &&
               ParseCount(args[2], 1, 400, a)) {
        // Without a fourth word the deck is asked to stop after the change. An unknown word
        // returns below, before the change is asked for.
        MdAfterChange then = MdAfterChange::kStop;
        if (args.size() == 4) {
            if (args[3] == "play") {
                then = MdAfterChange::kPlay;
            } else if (args[3] == "cue") {
                then = MdAfterChange::kCue;
            } else if (args[3] == "record") {
                then = MdAfterChange::kRecord;
            } else {
                return usage;
            }
        }
        taken = m_sim.MdChangeDisc(address, a, then);
    } else if (what == "sfedit" && args.size() == 3 && (args[2] == "on" || args[2] == "off")) {
        // Byte 5 of the status is the deck's mode: 4 while an S.F Edit holds it.
        const std::uint8_t mode = args[2] == "on" ? 4 : 0;
        const std::uint32_t unit = address == 0xB1 ? kUnitMdB : kUnitMdA;
        // Whether the deck exists is checked in the same Modify as the write. The callback sets
        // taken by reference, so it must have run by the time Modify returns.
        m_sim.Modify([&](Scenario& s) {
            taken = (s.units & unit) != 0;
            if (taken) {
                (address == 0xB1 ? s.mdB : s.mdA).status[5] = mode;
            }
        });
    } else if (what == "edit" && args.size() >= 3) {
        MdEdit edit;
        const std::string& kind = args[2];
        // The word counts 4 and 5 exclude each other, so at most one of these two lines parses
        // into a. The upper limit of the second number, 918000, still fits the six digits
        // ParseCount accepts.
        const bool one = args.size() == 4 && ParseCount(args[3], 1, 255, a);
        const bool two = args.size() == 5 && ParseCount(args[3], 1, 255, a) &&
                         ParseCount(args[4], 1, 255 * 3600, b);
        edit.track = a;
        if (kind == "erase" && one) {
            edit.kind = MdEdit::Kind::kErase;
        } else if (kind == "combine" && one) {
            edit.kind = MdEdit::Kind::kCombine;
        } else if (kind == "divide" && two) {
            edit.kind = MdEdit::Kind::kDivide;
            edit.atS = static_cast<std::uint32_t>(b);
        } else if (kind == "move" && two) {
            edit.kind = MdEdit::Kind::kMove;
            edit.to = b;
        } else if (kind == "title" && !rest.empty()) {
            // A title may have any number of words, so this branch goes by rest and not by
            // args.size().
            edit.kind = MdEdit::Kind::kDiscTitle;
            edit.title = rest;
        } else {
            return usage;
        }
        taken = m_sim.MdEditOnDeck(address, edit);
    } else {
        return usage;
    }
    // Also false when the deck of an sfedit is not in the scenario, not just when the simulator
    // turns the request down.
    return taken ? "done at the deck\n" : "the deck does not take that now\n";
}

// Returns a copy, since the state searched first is gone when the call ends. The discs taken out
// come first, so that an ejected disc comes back as it left and not as the scenario had it.
std::optional<MdDisc> CConsole::DiscOutOf(std::uint8_t address, int slot) const {
    const Scenario state = m_sim.GetState();
    for (const MdDisc& d : (address == 0xB1 ? state.mdB : state.mdA).takenOut) {
        if (d.slot == slot) {
            return d;
        }
    }
    // m_given stays as it was constructed, so a slot's first disc is found here even after the
    // simulation has lost it.
    for (const MdDisc& d : (address == 0xB1 ? m_given.mdB : m_given.mdA).discs) {
        if (d.slot == slot) {
            return d;
        }
    }
    return std::nullopt;
}

// One command works both ways: typed twice, "cd tray 5" takes out the disc of slot 5 and then puts
// it back.
std::string CConsole::RunCd(const std::vector<std::string>& args) {
    int slot = 0;
    if (args.size() != 2 || args[0] != "tray" || !ParseCount(args[1], 1, 400, slot)) {
        return "cd: cd tray N\n";
    }
    const Scenario state = m_sim.GetState();
    // The 400 above only bounds the typed number; the limit that counts is the changer's own.
    if (slot > state.cd.slotCount) {
        return "cd: the changer has no slot " + args[1] + "\n";
    }
    // Looked up before the tray opens, because what the slot held until then decides which way the
    // command goes.
    std::optional<Disc> in;
    for (const Disc& d : state.cdDiscs) {
        if (d.slot == slot) {
            in = d;
        }
    }
    m_sim.CdOpenTray(slot);
    if (in) {
        // A disc kept earlier for this slot is replaced, so one disc a slot is remembered.
        m_takenOut[slot] = *in;
        m_sim.CdCloseTray(std::nullopt);
        return "the disc of slot " + args[1] + " is taken out\n";
    }
    auto kept = m_takenOut.find(slot);
    if (kept == m_takenOut.end()) {
        // The tray is open by now, so this path has to close it too, with nothing in it.
        m_sim.CdCloseTray(std::nullopt);
        return "slot " + args[1] + " stays empty\n";
    }
    // The disc is handed over before its entry is erased, as kept->second goes with the entry.
    m_sim.CdCloseTray(kept->second);
    m_takenOut.erase(kept);
    return "the disc of slot " + args[1] + " is put back\n";
}

std::string CConsole::RunTuner(const std::vector<std::string>& args) {
    int band = 0;
    int n = 0;
    int frequency = 0;
    if (args.size() == 2 && args[0] == "band" && ParseCount(args[1], 0, 4, band)) {
        return m_sim.TunerBandButton(band) ? "done at the tuner\n" : "the tuner has no such band\n";
    }
    // The limit of 4 keeps the index into bands in range, and 65535 is the most the 16-bit preset
    // can hold.
    if (args.size() != 4 || args[0] != "preset" || !ParseCount(args[1], 0, 4, band) ||
        !ParseCount(args[2], 1, 255, n) || !ParseCount(args[3], 1, 65535, frequency)) {
        return "tuner: tuner band BAND, or tuner preset BAND N FREQ\n";
    }
    std::string answer;
    // The checks and the store share one Modify, so they see the same band. The answer is set by
    // reference inside it.
    m_sim.Modify([&](Scenario& s) {
        TunerBand& b = s.tuner.bands[static_cast<std::size_t>(band)];
        // A high end of 0 marks a band the tuner does not have. Presets are counted from 1, so N
        // may equal the size.
        if (b.high == 0 || n > static_cast<int>(b.presets.size())) {
            answer = "tuner: the tuner has no such preset\n";
        } else if (frequency < b.low || frequency > b.high) {
            answer = "tuner: the band does not reach " + args[3] + "\n";
        } else {
            // Preset 1 is at index 0. On FM, 98.50 MHz is typed and stored as 9850.
            b.presets[static_cast<std::size_t>(n - 1)] = static_cast<std::uint16_t>(frequency);
            answer = "stored at the tuner\n";
        }
    });
    return answer;
}

// Run passes only silent, refuse and clear here. All three begin with the address, so it is parsed
// before they part; a wrong number of words ends at the last line.
std::string CConsole::RunControl(const std::string& command, const std::vector<std::string>& args) {
    std::uint8_t address = 0;
    if (args.empty() || !ParseByte(args[0], address)) {
        return command + ": give the unit's bus address in hex (see help)\n";
    }
    if (command == "clear" && args.size() == 1) {
        m_sim.ClearControls(address);
        return "the unit answers as it should\n";
    }
    int seconds = 0;
    if (command == "silent" && args.size() == 2 && ParseCount(args[1], 1, 3600, seconds)) {
        // The simulator takes milliseconds; the longest time, 3600 s, makes 3600000 and fits 32
        // bits.
        m_sim.SetSilentFor(address, static_cast<std::uint32_t>(seconds) * 1000);
        return "the unit is silent for " + args[1] + " s\n";
    }
    std::uint8_t op = 0;
    // Stands when no code is typed.
    std::uint8_t code = kCodeImpracticable;
    // The typed code is compared only after ParseByte has filled it in, and anything but the two
    // refusal codes is turned down.
    if (command == "refuse" && (args.size() == 2 || args.size() == 3) && ParseByte(args[1], op) &&
        (args.size() == 2 ||
         (ParseByte(args[2], code) && (code == kCodeNoFunction || code == kCodeImpracticable)))) {
        m_sim.SetRefusal(address, op, code);
        return "the unit refuses " + args[1] + "\n";
    }
    return command + ": see help\n";
}

}  // namespace sim
