/*
 * Turns the parts of a Scenario that outlast a run (timer clock, masks and programs, tuner
 * presets, MD discs with their tracks) into a line-based text file and back. WriteState puts a
 * header, the scenario's fingerprint and the save time before the lines of Body, then ends with a
 * hash of all that text. ReadState checks that hash and the fingerprint first, then has Words
 * split each line and Reader parse it into a copy. The caller's Scenario is replaced only once the
 * whole file has been accepted. Body and Reader must change together, since word order and word
 * counts are fixed on both sides.
 */
#include "sim/state_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/folders.h"
#include "sim/timer_unit.h"

namespace sim {

namespace {

// Compared as a whole line on reading, so a changed text here makes ReadState refuse the files
// already written.
constexpr char kHeader[] = "tessaly-sim state 1";
// A program line is its keyword plus this many hex bytes, so Reader expects exactly 13 words.
constexpr std::size_t kProgramBytes = 12;
constexpr std::size_t kBands = 5;

// 64-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. It
// detects accidental damage and differing scenarios. A change to it invalidates the check and the
// fingerprint of every existing file.
std::uint64_t Fnv(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Zero-padded to a fixed 16 digits, because ReadState compares hashes as text; the 17th char holds
// the terminator.
std::string Hex16(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string HexByte2(std::uint8_t b) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// Titles are code-page bytes: quoted, with the quote, the backslash and
// every byte outside printable ASCII as \xHH.
std::string Quoted(const std::string& text) {
    // The line format rests on this: a line feed in a title becomes \x0A, so a title cannot split
    // its line, and an inner quote cannot end it early. For example, the bytes A"B are written as
    // "A\x22B", which Words turns back into A"B. Blanks stay as they are, since the quotes hold
    // the word together.
    std::string q = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) {
            q += "\\x" + HexByte2(c);
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

// The kept parts, one line each: the fingerprint covers these.
std::string Body(const Scenario& s) {
    std::ostringstream o;
    const TimerUnitState& t = s.timer;
    // The int() casts matter: a std::uint8_t streamed directly would come out as a character, not
    // as a number. The order of the eight values is the one Reader::Clock reads by position.
    o << "timer.clock " << (t.clockSet ? 1 : 0) << ' ' << t.year << ' ' << int(t.month) << ' '
      << int(t.day) << ' ' << int(t.hour) << ' ' << int(t.minute) << ' ' << int(t.extra) << ' '
      << int(t.weekday) << '\n';
    o << "timer.masks " << HexByte2(t.onMask) << ' ' << HexByte2(t.programmedMask) << '\n';
    for (const auto& program : t.programs) {
        o << "timer.program";
        for (std::uint8_t b : program) {
            o << ' ' << HexByte2(b);
        }
        o << '\n';
    }
    // A band without presets still gets its line, with just the keyword and the band number;
    // Reader::Presets accepts that when the scenario's band is empty too.
    for (std::size_t band = 0; band < kBands; ++band) {
        o << "tuner.presets " << band;
        for (std::uint16_t f : s.tuner.bands[band].presets) {
            o << ' ' << f;
        }
        o << '\n';
    }
    for (const char* deck : {"a", "b"}) {
        const MdDeckState& d = deck[0] == 'a' ? s.mdA : s.mdB;
        // The count goes before the discs: it tells Reader to drop the scenario's own discs, and
        // lets Complete notice a missing or surplus one.
        o << "md " << deck << " discs " << d.discs.size() << '\n';
        for (const MdDisc& disc : d.discs) {
            o << "md " << deck << " disc " << disc.slot << ' ' << int(disc.protection) << ' '
              << disc.recordableS << ' ' << disc.titleSpace << ' ' << int(disc.tocByte8) << ' '
              << Quoted(disc.titleA) << ' ' << Quoted(disc.titleB) << '\n';
            // Tracks carry no disc number; they belong to the disc line before them, so the order
            // of these lines is part of the format.
            for (const MdTrack& track : disc.tracks) {
                o << "md " << deck << " track " << track.seconds << ' ' << int(track.mode) << ' '
                  << (track.timeUnknown ? 1 : 0) << ' ' << Quoted(track.titleA) << ' '
                  << Quoted(track.titleB) << '\n';
            }
        }
    }
    return o.str();
}

// A line's words; a quoted word may hold blanks and \xHH escapes. False for
// a quote that does not end or a bad escape.
bool Words(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted) {
    // words and quoted grow in step, so quoted[n] tells whether words[n] stood in quotes. That
    // lets Reader insist on quotes around titles, even for an empty title, which is still a word
    // of its own.
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    unsigned value = 0;
                    // An escape takes four characters, so the index i + 3 must still lie within
                    // the line. With \x41 at position 5, the digits are read from 7 and 8 and
                    // scanning goes on at 9.
                    if (i + 3 >= line.size() || line[i + 1] != 'x' ||
                        std::sscanf(line.substr(i + 2, 2).c_str(), "%2x", &value) != 1) {
                        return false;
                    }
                    word += static_cast<char>(value);
                    i += 4;
                    continue;
                }
                word += c;
                ++i;
            }
            if (!closed) {
                return false;
            }
            quoted.push_back(true);
        } else {
            while (i < line.size() && line[i] != ' ') {
                word += line[i++];
            }
            quoted.push_back(false);
        }
        words.push_back(word);
    }
    return true;
}

// A whole decimal (or, with base 16, hex) number within [low, high].
bool Number(const std::string& word, std::int64_t low, std::int64_t high, std::int64_t& out,
            int base = 10) {
    // At most 12 characters, in base 10 or 16, always fit a 64-bit integer, so no accepted length
    // can overflow.
    if (word.empty() || word.size() > 12) {
        return false;
    }
    std::size_t used = 0;
    try {
        // stoll stops at the first character it cannot use and throws when there are no digits at
        // all. Comparing used with the length refuses trailing text: "12x" gives used = 2 for 3
        // characters. out may already be written when the range test fails, so it counts only
        // after a true result.
        out = std::stoll(word, &used, base);
    } catch (...) {
        return false;
    }
    return used == word.size() && out >= low && out <= high;
}

// Applies the body lines one by one to the Scenario it was given and remembers what it has seen,
// so that Complete can judge the whole. A line that fails may leave the Scenario partly changed,
// so the caller has to pass one it can throw away.
class Reader {
public:
    Reader(Scenario& next, std::string& why) : m_s(next), m_why(why) {}

    // Dispatches on the first word. False means the line was refused and the reason is in m_why;
    // reading has to stop there.
    bool Line(const std::vector<std::string>& w, const std::vector<bool>& q) {
        if (w.empty()) {
            return Fail("an empty line");
        }
        if (w[0] == "timer.clock") {
            return Clock(w);
        }
        if (w[0] == "timer.masks") {
            std::int64_t on = 0;
            std::int64_t programmed = 0;
            if (w.size() != 3 || !Number(w[1], 0, 255, on, 16) ||
                !Number(w[2], 0, 255, programmed, 16)) {
                return Fail("timer.masks");
            }
            m_s.timer.onMask = static_cast<std::uint8_t>(on);
            m_s.timer.programmedMask = static_cast<std::uint8_t>(programmed);
            return true;
        }
        if (w[0] == "timer.program") {
            return Program(w);
        }
        if (w[0] == "tuner.presets") {
            return Presets(w);
        }
        // The length test comes first because Md looks at w[2] without checking again.
        if (w[0] == "md" && w.size() >= 3 && (w[1] == "a" || w[1] == "b")) {
            return Md(w, q);
        }
        return Fail("an unknown line \"" + w[0] + "\"");
    }

    // To be called once after the last line: it catches what no single line can show, such as too
    // few programs, a deck without its count line, or a count of 3 followed by only 2 discs.
    bool Complete() {
        if (m_programs != m_s.timer.programs.size()) {
            return Fail("not every timer program");
        }
        for (int deck = 0; deck < 2; ++deck) {
            if (m_discCount[deck] < 0) {
                return Fail("no disc count of MD deck " + std::string(deck == 0 ? "A" : "B"));
            }
            if (static_cast<std::size_t>(m_discCount[deck]) != Discs(deck).size()) {
                return Fail("a disc count that its discs do not match");
            }
        }
        return m_clock ? true : Fail("no timer clock");
    }

private:
    bool Fail(const std::string& what) {
        m_why = what;
        return false;
    }

    bool Clock(const std::vector<std::string>& w) {
        std::int64_t v[8] = {};
        // Upper limits in the order Body writes the values: set flag, year, month, day, hour,
        // minute, extra, weekday. The lower limit is 0 throughout, so a month or day of 0 is
        // accepted.
        const std::int64_t high[8] = {1, 9999, 12, 31, 23, 59, 255, 255};
        if (w.size() != 9) {
            return Fail("timer.clock");
        }
        for (int i = 0; i < 8; ++i) {
            if (!Number(w[static_cast<std::size_t>(i) + 1], 0, high[i], v[i])) {
                return Fail("timer.clock");
            }
        }
        TimerUnitState& t = m_s.timer;
        t.clockSet = v[0] != 0;
        t.year = static_cast<int>(v[1]);
        t.month = static_cast<std::uint8_t>(v[2]);
        t.day = static_cast<std::uint8_t>(v[3]);
        t.hour = static_cast<std::uint8_t>(v[4]);
        t.minute = static_cast<std::uint8_t>(v[5]);
        t.extra = static_cast<std::uint8_t>(v[6]);
        t.weekday = static_cast<std::uint8_t>(v[7]);
        m_clock = true;
        return true;
    }

    bool Program(const std::vector<std::string>& w) {
        // The second test keeps a surplus program line from indexing past the end of the programs.
        if (w.size() != kProgramBytes + 1 || m_programs >= m_s.timer.programs.size()) {
            return Fail("timer.program");
        }
        auto& program = m_s.timer.programs[m_programs];
        for (std::size_t i = 0; i < kProgramBytes; ++i) {
            std::int64_t b = 0;
            if (!Number(w[i + 1], 0, 255, b, 16)) {
                return Fail("timer.program");
            }
            program[i] = static_cast<std::uint8_t>(b);
        }
        // Program n sits in place n and names itself.
        if (program[0] != m_programs + 1) {
            return Fail("timer program " + std::to_string(m_programs + 1) + " out of its place");
        }
        ++m_programs;
        return true;
    }

    bool Presets(const std::vector<std::string>& w) {
        std::int64_t band = 0;
        if (w.size() < 2 || !Number(w[1], 0, kBands - 1, band)) {
            return Fail("tuner.presets");
        }
        std::vector<std::uint16_t>& presets =
            m_s.tuner.bands[static_cast<std::size_t>(band)].presets;
        // The scenario gave the band its memories; the file fills them.
        if (w.size() - 2 != presets.size()) {
            // The subtraction cannot wrap, as fewer than two words were refused above.
            return Fail("tuner presets of another count");
        }
        for (std::size_t i = 2; i < w.size(); ++i) {
            std::int64_t f = 0;
            if (!Number(w[i], 0, 0xFFFF, f)) {
                return Fail("tuner.presets");
            }
            presets[i - 2] = static_cast<std::uint16_t>(f);
        }
        return true;
    }

    std::vector<MdDisc>& Discs(int deck) { return deck == 0 ? m_s.mdA.discs : m_s.mdB.discs; }

    bool Md(const std::vector<std::string>& w, const std::vector<bool>& q) {
        const int deck = w[1] == "a" ? 0 : 1;
        std::vector<MdDisc>& discs = Discs(deck);
        std::int64_t v[5] = {};
        if (w[2] == "discs") {
            // A count that is no longer -1 means this deck already had its discs line; a second
            // one would clear the discs read since.
            if (w.size() != 4 || m_discCount[deck] >= 0 || !Number(w[3], 0, 0xFFFF, v[0])) {
                return Fail("md discs");
            }
            m_discCount[deck] = static_cast<int>(v[0]);
            discs.clear();
            return true;
        }
        if (m_discCount[deck] < 0) {
            return Fail("an MD disc before the deck's disc count");
        }
        if (w[2] == "disc") {
            // The word count is tested first, so the later indexes into w and q are valid. A title
            // without quotes is refused even if its text would be readable.
            if (w.size() != 10 || !Number(w[3], 1, 0xFFFF, v[0]) || !Number(w[4], 0, 255, v[1]) ||
                !Number(w[5], 0, 0xFFFFFFFF, v[2]) || !Number(w[6], 0, 0xFFFF, v[3]) ||
                !Number(w[7], 0, 255, v[4]) || !q[8] || !q[9]) {
                return Fail("md disc");
            }
            MdDisc disc;
            disc.slot = static_cast<int>(v[0]);
            disc.protection = static_cast<std::uint8_t>(v[1]);
            disc.recordableS = static_cast<std::uint32_t>(v[2]);
            disc.titleSpace = static_cast<std::uint16_t>(v[3]);
            disc.tocByte8 = static_cast<std::uint8_t>(v[4]);
            disc.titleA = w[8];
            disc.titleB = w[9];
            discs.push_back(disc);
            return true;
        }
        if (w[2] == "track") {
            if (discs.empty() || w.size() != 8 || !Number(w[3], 0, 0xFFFFFFFF, v[0]) ||
                !Number(w[4], 0, 255, v[1]) || !Number(w[5], 0, 1, v[2]) || !q[6] || !q[7]) {
                return Fail("md track");
            }
            MdTrack track;
            track.seconds = static_cast<std::uint32_t>(v[0]);
            track.mode = static_cast<std::uint8_t>(v[1]);
            track.timeUnknown = v[2] != 0;
            track.titleA = w[6];
            track.titleB = w[7];
            // Goes to the disc read last, hence the test for an empty list above.
            discs.back().tracks.push_back(track);
            return true;
        }
        return Fail("md " + w[2]);
    }

    Scenario& m_s;
    std::string& m_why;
    std::size_t m_programs = 0;
    // Per deck (0 is A, 1 is B): -1 until the discs line was read, then the promised count. Zero
    // is a valid count, so it cannot mark "not seen".
    int m_discCount[2] = {-1, -1};
    bool m_clock = false;
};

}  // namespace

std::filesystem::path StateFilePath() {
    return folders::ProgramFolder() / kStateFileName;
}

// Covers the model, the units and everything Body writes, the clock included. It therefore has to
// be taken from the starting scenario and kept: taken again from a state that has since changed,
// it would no longer match the one in the file.
std::string ScenarioFingerprint(const Scenario& scenario) {
    return Hex16(Fnv("model " + scenario.model + "\nunits " + std::to_string(scenario.units) +
                     "\n" + Body(scenario)));
}

std::string WriteState(const Scenario& s, const std::string& fingerprint, std::int64_t savedAt) {
    // The hash covers the text up to and including the newline before "end", which is exactly the
    // part ReadState cuts off as body.
    std::string text = std::string(kHeader) + "\nscenario " + fingerprint + "\nsaved " +
                       std::to_string(savedAt) + "\n" + Body(s);
    // The check tells a whole file from a cut or damaged one.
    return text + "end " + Hex16(Fnv(text)) + "\n";
}

StateRead ReadState(const std::string& text, const std::string& fingerprint, std::int64_t now,
                    Scenario& out, std::string* why) {
    std::string reason;
    auto damaged = [&](const std::string& what) {
        if (why != nullptr) {
            *why = what;
        }
        return StateRead::kDamaged;
    };
    // The last line: "end" and the check of everything before it.
    if (text.empty() || text.back() != '\n') {
        return damaged("it ends in the middle of a line");
    }
    // Starts the search before the final newline, so it finds the one that ends the line above the
    // end line.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    const std::size_t endAt = last == std::string::npos ? 0 : last + 1;
    const std::string endLine = text.substr(endAt, text.size() - 1 - endAt);
    const std::string body = text.substr(0, endAt);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (endLine.rfind("end ", 0) != 0) {
        return damaged("its end line is missing (the file is cut short)");
    }
    if (endLine.substr(4) != Hex16(Fnv(body))) {
        return damaged("its check does not match what it holds");
    }
    std::istringstream lines(body);
    std::string line;
    std::getline(lines, line);
    if (line != kHeader) {
        return damaged("it is not a state file of this simulator");
    }
    std::string scenarioLine;
    std::string savedLine;
    std::getline(lines, scenarioLine);
    std::getline(lines, savedLine);
    std::int64_t saved = 0;
    if (scenarioLine.rfind("scenario ", 0) != 0 || savedLine.rfind("saved ", 0) != 0 ||
        !Number(savedLine.substr(6), 0, 0x7FFFFFFFFFFF, saved)) {
        return damaged("its scenario or time line is missing");
    }
    // Compared only after the hash has matched, so a damaged file is reported as damaged and not
    // as another scenario's. why stays untouched here.
    if (scenarioLine.substr(9) != fingerprint) {
        return StateRead::kOtherScenario;
    }
    // Starts from the caller's scenario because the file holds only part of one, and because
    // Reader needs the program places and preset counts already there.
    Scenario next = out;
    Reader reader(next, reason);
    int number = 3;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        if (!Words(line, words, quoted)) {
            return damaged("line " + std::to_string(number) + ": a title is not closed");
        }
        if (!reader.Line(words, quoted)) {
            return damaged("line " + std::to_string(number) + ": " + reason);
        }
    }
    if (!reader.Complete()) {
        return damaged(reason);
    }
    // The unit's clock ran on while the simulator was not running.
    if (next.timer.clockSet && now > saved) {
        // Times are in seconds and only whole minutes count: saved at 1000 and read at 1150, the
        // clock moves on by 150 / 60 = 2 minutes. The test for now > saved keeps a host clock that
        // was set back from becoming a huge unsigned number.
        CTimerUnit::AddMinutes(next.timer, static_cast<std::uint64_t>((now - saved) / 60));
    }
    out = std::move(next);
    return StateRead::kLoaded;
}

StateRead LoadStateFile(const std::filesystem::path& path, const std::string& fingerprint,
                        std::int64_t now, Scenario& out, std::string* why) {
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw; it yields false and so counts
    // as no file.
    if (!std::filesystem::exists(path, ec)) {
        return StateRead::kNoFile;
    }
    // Binary, so that the bytes reach the hash without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why != nullptr) {
            *why = "it cannot be read";
        }
        return StateRead::kDamaged;
    }
    std::ostringstream text;
    // An empty file leaves the string empty, which ReadState reports as damaged.
    text << in.rdbuf();
    return ReadState(text.str(), fingerprint, now, out, why);
}

// now is stored as the save time, so it must be in seconds and on the same clock as the now of a
// later LoadStateFile.
bool SaveStateFile(const std::filesystem::path& path, const Scenario& s,
                   const std::string& fingerprint, std::int64_t now) {
    return folders::WriteFileAtomic(path, WriteState(s, fingerprint, now));
}

}  // namespace sim
