/*
 * Turns scenario text, lines of key = value, into a Scenario, and maps unit bits, bus addresses
 * and names onto one another through one table. LoadScenario reads a file and passes its text to
 * ParseScenario, which strips comments, splits each line and gives it to SetKey. SetKey chooses
 * the field by the key and leaves the value to small parsers that check its form and range. Lines
 * apply in order and some depend on earlier ones, as a disc's text does on the disc. The changes
 * go to a copy, which replaces the caller's scenario once the whole text has been accepted.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// Ties a unit's mask bit to its bus address and to the name used in scenario keys. Bits build the
// unit masks; addresses index a scenario's controls and capabilities.
struct UnitInfo {
    std::uint32_t bit;
    std::uint8_t address;
    const char* name;
};

// Bus order: the order in which the units answer the attention request.
constexpr UnitInfo kUnits[] = {
    {kUnitCd, 0x90, "cd"},       {kUnitMdA, 0xB0, "md_a"},      {kUnitMdB, 0xB1, "md_b"},
    {kUnitA4, 0xA4, "a4"},       {kUnitSystem, 0xC0, "system"}, {kUnitC3, 0xC3, "c3"},
    {kUnitTuner, 0xC1, "tuner"}, {kUnitTimer, 0xC2, "timer"},   {kUnit40, 0x40, "u40"},
    {kUnit50, 0x50, "u50"},
};

struct ModelRow {
    const char* name;
    std::uint32_t units;
};

// The connection table's rows and the units each needs; the models read
// their name from the system unit where they have one.
constexpr std::uint32_t kFull =
    kUnitCd | kUnitMdA | kUnitSystem | kUnitC3 | kUnitTuner | kUnitTimer;
constexpr std::uint32_t kNoC3 = kUnitCd | kUnitMdA | kUnitSystem | kUnitTuner | kUnitTimer;
constexpr ModelRow kModels[] = {
    {"QX-A230", kFull},
    {"QX-A220", kNoC3},
    {"QX-A210", kNoC3},
    {"QX-A200", kUnitCd | kUnitMdA | kUnitSystem},
    {"QX-A190", kUnitMdA},
    {"QX-A180", kUnitMdA},
    {"QX-A170", kUnitMdA},
    {"QX-A160", kUnitMdA},
    {"QX-A150", kUnitMdA},
    {"QX-A140", kFull},
    {"QX-A130", kUnitCd | kUnitMdA | kUnitSystem},
    {"QX-A120", kFull},
    {"Dummy", kUnitSystem},
};

// Narrows [b, e) from both ends, so a text of nothing but white space gives an empty string. The
// cast matters because std::isspace is undefined for negative values, which a plain char above
// 0x7F can have.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

// White space or a comma ends a token and empty tokens are dropped, so "4, 5,,6" gives 4, 5 and 6.
// A blank text gives an empty list, so callers check the size before they index it.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::string token;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!token.empty()) {
                out.push_back(token);
                token.clear();
            }
        } else {
            token += c;
        }
    }
    if (!token.empty()) {
        out.push_back(token);
    }
    return out;
}

// A number: decimal, or hex with 0x.
bool ParseNumber(const std::string& text, long min, long max, long& out) {
    std::string t = Trim(text);
    if (t.empty()) {
        return false;
    }
    int base = 10;
    std::size_t start = 0;
    // More than two characters are required, so a bare "0x" is taken as decimal and fails on the
    // x. A minus sign is accepted for decimal but not before 0x. A leading zero does not mean
    // octal: "010" is 10.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        start = 2;
    } else if (t[0] == '-') {
        start = 1;
    }
    // std::strtol stops quietly at the first character it cannot use and would read "12x" as 12,
    // so the digits are checked beforehand.
    for (std::size_t i = start; i < t.size(); ++i) {
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(t[i]))
                         : std::isdigit(static_cast<unsigned char>(t[i])))) {
            return false;
        }
    }
    // A lone "-" gets through the loop without a single digit and is refused here.
    if (start == t.size()) {
        return false;
    }
    const long v = std::strtol(t.c_str(), nullptr, base);
    // Text too large for a long comes back from std::strtol as LONG_MAX or LONG_MIN, which lies
    // outside the ranges these parsers ask for. out is written after this test, so a failed call
    // leaves the caller's value alone.
    if (v < min || v > max) {
        return false;
    }
    out = v;
    return true;
}

// A byte list: hex tokens ("04 00 60" as the log writes them), 0x allowed.
bool ParseBytes(const std::string& text, std::vector<std::uint8_t>& out) {
    // out is emptied first and can hold the bytes before a bad token when this fails. An empty
    // text is good and gives no bytes, which is why the garbage control tests for that itself.
    out.clear();
    for (const std::string& token : Split(text)) {
        std::string t = token;
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            t = t.substr(2);
        }
        // One or two digits make a byte: "4" is 0x04, while "0460" is refused instead of being
        // split in two.
        if (t.empty() || t.size() > 2) {
            return false;
        }
        for (char c : t) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        out.push_back(static_cast<std::uint8_t>(std::strtol(t.c_str(), nullptr, 16)));
    }
    return true;
}

bool ParseBool(const std::string& text, bool& out) {
    std::string t = Trim(text);
    if (t == "yes" || t == "on" || t == "true" || t == "1") {
        out = true;
        return true;
    }
    if (t == "no" || t == "off" || t == "false" || t == "0") {
        out = false;
        return true;
    }
    return false;
}

// Track time "m:ss" or plain seconds.
bool ParseSeconds(const std::string& text, std::uint32_t& out) {
    std::size_t colon = text.find(':');
    long m = 0, s = 0;
    // Plain seconds go up to a day, 86400. With a colon the minutes go up to 999 and the seconds
    // to 59, so "4:30" becomes 4 * 60 + 30 = 270 and "1:75" is refused.
    if (colon == std::string::npos) {
        if (!ParseNumber(text, 0, 24 * 3600, s)) {
            return false;
        }
    } else if (!ParseNumber(text.substr(0, colon), 0, 999, m) ||
               !ParseNumber(text.substr(colon + 1), 0, 59, s)) {
        return false;
    }
    out = static_cast<std::uint32_t>(m * 60 + s);
    return true;
}

// "slot ["title"] time time ..."
bool ParseDisc(const std::string& text, Disc& disc) {
    // The quotes cut the text into head, title and tail. In 1 "Live" 3:00 4:15 the head gives slot
    // 1 and the tail gives 180 and 255 seconds. Times are appended to disc.seconds, so the caller
    // has to pass a fresh Disc.
    std::string rest = Trim(text);
    std::size_t quote = rest.find('"');
    std::string head = rest, tail;
    if (quote != std::string::npos) {
        std::size_t close = rest.find('"', quote + 1);
        if (close == std::string::npos) {
            return false;
        }
        disc.title = rest.substr(quote + 1, close - quote - 1);
        head = rest.substr(0, quote);
        tail = rest.substr(close + 1);
    }
    std::vector<std::string> headTokens = Split(head);
    if (headTokens.empty()) {
        return false;
    }
    long slot = 0;
    if (!ParseNumber(headTokens[0], 1, 400, slot)) {
        return false;
    }
    disc.slot = static_cast<int>(slot);
    // Without a title the times follow the slot in the head; with one they come from the tail.
    // Both go into one list, so the same loop checks them.
    std::vector<std::string> times(headTokens.begin() + 1, headTokens.end());
    for (const std::string& t : Split(tail)) {
        times.push_back(t);
    }
    if (quote != std::string::npos && headTokens.size() > 1) {
        return false;  // times go after the title
    }
    for (const std::string& t : times) {
        std::uint32_t seconds = 0;
        if (!ParseSeconds(t, seconds)) {
            return false;
        }
        disc.seconds.push_back(seconds);
    }
    return true;
}

constexpr std::uint32_t kMdDiscS = 74 * 60;

// A number in [min, max] into a field of the scenario.
template <typename T>
bool SetNumber(const std::string& value, long min, long max, T& field) {
    // The range check is what keeps the cast from losing bits, so min and max have to fit the type
    // of field. A refused value leaves the field as it was.
    long n = 0;
    if (!ParseNumber(value, min, max, n)) {
        return false;
    }
    field = static_cast<T>(n);
    return true;
}

// allowShort accepts a list of fewer than N bytes and sets the remaining ones to 0; without it the
// list must have exactly N. The name before the bracket is not looked at here, since the caller
// has already matched it.
template <std::size_t N>
bool SetArray(std::array<std::uint8_t, N>& array, const std::string& key, const std::string& value,
              bool allowShort) {
    // "name[index] = number" sets one byte, "name = bytes" the whole array.
    std::size_t bracket = key.find('[');
    if (bracket != std::string::npos) {
        long index = 0, v = 0;
        // For "status[12]" the bracket is at 6 and the size is 10, so the index is the 10 - 6 - 2
        // = 2 characters from position 7. Testing for the closing bracket first keeps that length
        // from dropping below zero when the key ends in "[".
        if (key.back() != ']' ||
            !ParseNumber(key.substr(bracket + 1, key.size() - bracket - 2), 0, N - 1, index) ||
            !ParseNumber(value, 0, 255, v)) {
            return false;
        }
        array[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(v);
        return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!ParseBytes(value, bytes) || bytes.size() > N || (!allowShort && bytes.size() != N)) {
        return false;
    }
    // The old bytes are cleared after the list has passed its checks, so a refused list leaves the
    // array unchanged.
    array.fill(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        array[i] = bytes[i];
    }
    return true;
}

// "INPUT LEVEL": an input's recording level in tenths of a dB.
bool SetInputLevel(const std::string& value, MdDeckState& deck, std::string& why) {
    // Both words are read as text and then checked by ParseNumber: "3 -125" stores -125, which is
    // -12.5 dB, for input 3. The level's range is that of the int16_t it is stored in.
    std::istringstream in(value);
    std::string input, level;
    long n = 0, v = 0;
    if (!(in >> input >> level) || !ParseNumber(input, 0, 15, n) ||
        !ParseNumber(level, -32768, 32767, v)) {
        why = "an input level is: input (0-15) level (tenths of a dB)";
        return false;
    }
    deck.inputLevels[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(v);
    return true;
}

// Reads "name [count]". The count is -1 when left out, and none stores 0 whatever was given:
// "split 3" stores kSplit with 3, "garbage" stores kGarbage with -1. An unknown name or a bad
// count changes nothing.
bool ParseFault(const std::string& value, UnitControl& control) {
    static const std::pair<const char*, AnswerFault> kFaults[] = {
        {"none", AnswerFault::kNone},
        {"garbage", AnswerFault::kGarbage},
        {"garbage_before", AnswerFault::kGarbageBefore},
        {"bad_second_byte", AnswerFault::kBadSecondByte},
        {"short_frame", AnswerFault::kShortFrame},
        {"split", AnswerFault::kSplit},
    };
    std::vector<std::string> tokens = Split(value);
    if (tokens.empty() || tokens.size() > 2) {
        return false;
    }
    for (const auto& [name, fault] : kFaults) {
        if (tokens[0] == name) {
            long count = -1;
            if (tokens.size() == 2 && !ParseNumber(tokens[1], -1, 1000000, count)) {
                return false;
            }
            control.fault = fault;
            control.faultCount = fault == AnswerFault::kNone ? 0 : static_cast<int>(count);
            return true;
        }
    }
    return false;
}

// "opcode[:code] ...", code 0x0E unless given.
bool ParseRefusals(const std::vector<std::string>& tokens,
                   std::map<std::uint8_t, std::uint8_t>& refusals) {
    // Entries are merged into the map, so several lines for one unit add up and a repeated opcode
    // keeps its last code. "0x20:0x0F 0x21" gives 0x20 the code 0x0F and 0x21 the code 0x0E.
    for (const std::string& token : tokens) {
        std::size_t colon = token.find(':');
        long op = 0, code = 0x0E;
        if (!ParseNumber(token.substr(0, colon), 0, 255, op) ||
            (colon != std::string::npos && (!ParseNumber(token.substr(colon + 1), 0, 255, code) ||
                                            (code != 0x0E && code != 0x0F)))) {
            return false;
        }
        refusals[static_cast<std::uint8_t>(op)] = static_cast<std::uint8_t>(code);
    }
    return true;
}

// "opcode [count] silent" or "opcode [count] refuse opcode[:code] ...".
bool ParseSwitch(const std::string& value, UnitControl& control) {
    std::vector<std::string> tokens = Split(value);
    PartwaySwitch partway;
    long op = 0, count = 1;
    std::size_t at = 1;
    if (tokens.size() < 2 || !ParseNumber(tokens[0], 0, 255, op)) {
        return false;
    }
    // The second token is a count unless it is one of the two action words, and at is left
    // pointing to the action. "0x20 silent" has count 1 and at 1; "0x20 3 refuse 0x21" has count 3
    // and at 2.
    if (tokens[1] != "silent" && tokens[1] != "refuse") {
        if (!ParseNumber(tokens[1], 1, 1000000, count)) {
            return false;
        }
        at = 2;
    }
    partway.after = static_cast<std::uint8_t>(op);
    partway.count = static_cast<int>(count);
    // silent has to be the last token, while refuse needs at least one opcode after it. A count
    // with no action fails both tests.
    if (at < tokens.size() && tokens[at] == "silent" && at + 1 == tokens.size()) {
        partway.silent = true;
    } else if (at + 1 < tokens.size() && tokens[at] == "refuse") {
        if (!ParseRefusals({tokens.begin() + static_cast<long>(at) + 1, tokens.end()},
                           partway.refuse)) {
            return false;
        }
    } else {
        return false;
    }
    // The switch is added once it has been read in full. Further lines add more switches, kept in
    // the order written.
    control.switches.push_back(std::move(partway));
    return true;
}

// "<unit>.silent", ".late", ".refuse", ".fault", ".garbage", ".after".
bool SetControl(UnitControl& control, const std::string& field, const std::string& value) {
    // A new silent, late, fault or garbage value replaces the old one, while refuse and after add
    // to what is there.
    if (field == "silent") {
        return ParseBool(value, control.silent);
    }
    if (field == "late") {
        return SetNumber(value, 0, 3600000, control.lateMs);
    }
    if (field == "refuse") {
        return ParseRefusals(Split(value), control.refusals);
    }
    if (field == "after") {
        return ParseSwitch(value, control);
    }
    if (field == "fault") {
        return ParseFault(value, control);
    }
    if (field == "garbage") {
        return ParseBytes(value, control.garbage) && !control.garbage.empty();
    }
    return false;
}

bool SetUnits(const std::string& value, std::uint32_t& units) {
    // A number is taken as the mask itself, up to ten bits; other text is read as a list of names.
    // The names collect in out, so one unknown name leaves units as it was. An empty value names
    // no unit and gives 0.
    long mask = 0;
    if (ParseNumber(value, 0, 0x3FF, mask)) {
        units = static_cast<std::uint32_t>(mask);
        return true;
    }
    std::uint32_t out = 0;
    for (const std::string& name : Split(value)) {
        std::uint32_t bit = UnitByName(name);
        if (bit == 0) {
            return false;
        }
        out |= bit;
    }
    units = out;
    return true;
}

// Frequencies, decimal: FM in 10 kHz, the other bands in kHz.
bool ParseFrequencies(const std::string& text, std::vector<std::uint16_t>& out) {
    // The new list replaces the old one. An FM station at 98.50 MHz is written as 9850.
    out.clear();
    for (const std::string& token : Split(text)) {
        long f = 0;
        if (!ParseNumber(token, 0, 0xFFFF, f)) {
            return false;
        }
        out.push_back(static_cast<std::uint16_t>(f));
    }
    return true;
}

// "tuner.<field>": true when it was a tuner field; ok tells whether its
// value was good. Any other field is a unit control.
bool SetTunerField(TunerState& t, const std::string& field, const std::string& value, bool& ok) {
    static const char* const kBands[] = {"fm", "am", "lw", "mw", "sw"};
    ok = true;
    if (field.rfind("info", 0) == 0) {
        ok = SetArray(t.info, field, value, false);
        return true;
    }
    if (field == "band") {
        ok = SetNumber(value, 0, 4, t.band);
        return true;
    }
    if (field == "preset") {
        ok = SetNumber(value, 0, 255, t.preset);
        return true;
    }
    if (field == "mono") {
        ok = ParseBool(value, t.mono);
        return true;
    }
    if (field == "mode") {
        ok = SetNumber(value, 0, 3, t.mode);
        return true;
    }
    if (field == "settle") {
        ok = SetNumber(value, 0, 60000, t.settleMs);
        return true;
    }
    for (std::size_t i = 0; i < std::size(kBands); ++i) {
        // A name's place in kBands is its index in t.bands, so the two orders have to agree.
        const std::string prefix = std::string(kBands[i]) + ".";
        if (field.rfind(prefix, 0) != 0) {
            continue;
        }
        TunerBand& b = t.bands[i];
        const std::string part = field.substr(prefix.size());
        if (part == "range") {
            std::vector<std::uint16_t> r;
            // The three numbers are low, high and step, and their count is tested before they are
            // indexed. std::clamp below needs low not above high. With "8750 10800 5" a frequency
            // of 8000 moves up to 8750.
            ok = ParseFrequencies(value, r) && r.size() == 3 && r[0] < r[1] && r[2] != 0;
            if (ok) {
                b.low = r[0];
                b.high = r[1];
                b.step = r[2];
                b.frequency = std::clamp(b.frequency, b.low, b.high);
            }
        } else if (part == "frequency") {
            ok = SetNumber(value, 0, 0xFFFF, b.frequency);
        } else if (part == "presets") {
            ok = ParseFrequencies(value, b.presets);
        } else if (part == "stations") {
            ok = ParseFrequencies(value, b.stations);
        } else {
            ok = false;
        }
        return true;
    }
    return false;
}

// Tokens and "quoted texts" (a quote cannot occur inside a text).
bool SplitQuoted(const std::string& text, std::vector<std::string>& words,
                 std::vector<std::string>& texts) {
    // Each round takes the unquoted stretch up to the next quote and then the text up to its
    // closing quote. From 1 2 "Blue" "Ann" come the words 1 and 2 and the texts Blue and Ann.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t quote = text.find('"', at);
        // With no quote left, quote - at is larger than the rest of the string, and substr then
        // stops at its end.
        std::vector<std::string> head = Split(text.substr(at, quote - at));
        if (!texts.empty() && !head.empty()) {
            return false;  // numbers go before the texts
        }
        words.insert(words.end(), head.begin(), head.end());
        if (quote == std::string::npos) {
            return true;
        }
        std::size_t close = text.find('"', quote + 1);
        if (close == std::string::npos) {
            return false;
        }
        // An empty pair of quotes is kept as an empty text, so it can hold the place of a missing
        // title or artist.
        texts.push_back(text.substr(quote + 1, close - quote - 1));
        at = close + 1;
    }
    return true;
}

// The CD changer's own keys; its other "cd." keys are the unit controls.
bool IsCdKey(const std::string& key) {
    // A field that SetCdKey handles must be listed here too, or SetKey passes it on to the unit
    // controls, which do not know it. cd.disc is absent because SetKey deals with it earlier.
    static const char* const kFields[] = {"slots", "disc_now",    "change", "play_mode",
                                          "busy",  "first_track", "text"};
    for (const char* field : kFields) {
        if (key == std::string("cd.") + field) {
            return true;
        }
    }
    return false;
}

// Returns the disc in place, so changes reach the scenario. The pointer is good until discs are
// added or removed; null means that no disc has that slot.
Disc* CdDiscAt(Scenario& s, long slot) {
    for (Disc& d : s.cdDiscs) {
        if (d.slot == slot) {
            return &d;
        }
    }
    return nullptr;
}

bool SetCdKey(Scenario& s, const std::string& field, const std::string& value, std::string& why) {
    CdChangerState& cd = s.cd;
    // The keys down to busy set the changer itself and return at once. first_track and text belong
    // to a disc, so their value is split first and its slot then looked up among the discs given
    // so far.
    if (field == "slots") {
        return SetNumber(value, 1, 5, cd.slotCount);
    }
    if (field == "disc_now") {
        return SetNumber(value, 1, 5, cd.disc);
    }
    if (field == "change") {
        return SetNumber(value, 0, 600000, cd.changeMs);
    }
    if (field == "play_mode") {
        return SetNumber(value, 0, 0x3F, cd.playMode);
    }
    if (field == "busy") {
        if (Trim(value) == "forever") {
            cd.busyMs = kUnknownLength;
            return true;
        }
        return SetNumber(value, 0, 3600000, cd.busyMs);
    }
    std::vector<std::string> words, texts;
    long slot = 0, n = 0;
    if (field == "first_track") {
        if (!SplitQuoted(value, words, texts) || words.size() != 2 || !texts.empty() ||
            !ParseNumber(words[0], 1, 5, slot) || !ParseNumber(words[1], 1, 99, n)) {
            why = "cd.first_track is: slot track";
            return false;
        }
    } else if (field == "text") {
        if (!SplitQuoted(value, words, texts) || words.size() != 2 ||
            !ParseNumber(words[0], 1, 5, slot) || !ParseNumber(words[1], 1, 2, n)) {
            why = "cd.text is: slot block \"title\" \"artist\" \"track\" ...";
            return false;
        }
    } else {
        why = "unknown key";
        return false;
    }
    Disc* disc = CdDiscAt(s, slot);
    if (disc == nullptr) {
        why = "no disc in that slot (cd.disc first)";
        return false;
    }
    if (field == "first_track") {
        disc->firstTrack = static_cast<int>(n);
        return true;
    }
    // The chosen block is replaced whole and marked as present even when no texts are given. The
    // texts are title, artist and then the tracks, so four of them make a title, an artist and two
    // tracks.
    CdText& block = n == 1 ? disc->text1 : disc->text2;
    (n == 1 ? disc->hasText1 : disc->hasText2) = true;
    block = CdText{};
    if (!texts.empty()) {
        block.title = texts[0];
    }
    if (texts.size() > 1) {
        block.artist = texts[1];
    }
    // With fewer than two texts the start is held at the end of the list, which gives no tracks
    // instead of an iterator past the end.
    block.tracks.assign(texts.begin() + std::min<std::size_t>(2, texts.size()), texts.end());
    return true;
}

// "slot mode mode ...": the record modes of an MD's tracks from the first,
// as numbers 0-3 or by name; tracks not named stay in stereo.
bool SetTrackModes(const std::string& value, MdDeckState& deck, std::string& why) {
    static const char* const kNames[] = {"stereo", "mono", "lp2", "lp4"};
    const std::vector<std::string> words = Split(value);
    long slot = 0;
    auto disc = deck.discs.end();
    if (!words.empty() && ParseNumber(words[0], 1, 400, slot)) {
        disc = std::find_if(deck.discs.begin(), deck.discs.end(),
                            [slot](const MdDisc& d) { return d.slot == slot; });
    }
    // The end test must come first. It covers a bad slot and a slot without a disc, where disc may
    // not be dereferenced, and an empty list, where size() - 1 would wrap.
    if (disc == deck.discs.end() || words.size() - 1 > disc->tracks.size()) {
        why = "modes is: slot mode ... (after the disc, at most one a track)";
        return false;
    }
    std::vector<std::uint8_t> modes;
    for (std::size_t i = 1; i < words.size(); ++i) {
        long mode = -1;
        // A name's place in kNames is its mode number. A word that is not a name leaves mode at -1
        // and then has to be a number.
        for (long m = 0; m < 4; ++m) {
            if (words[i] == kNames[m]) {
                mode = m;
            }
        }
        if (mode < 0 && !ParseNumber(words[i], 0, 3, mode)) {
            why = "a mode is 0-3 or stereo, mono, lp2, lp4";
            return false;
        }
        modes.push_back(static_cast<std::uint8_t>(mode));
    }
    // The whole disc is written, so a new line undoes an earlier one. With three tracks, "1 lp2
    // mono" gives the modes 2, 1 and 0.
    for (std::size_t i = 0; i < disc->tracks.size(); ++i) {
        disc->tracks[i].mode = i < modes.size() ? modes[i] : 0;
    }
    return true;
}

// Finds the field a key names and stores its value. The order of the tests matters: a unit's own
// fields come first, and a remaining key of the form unit.field goes to the unit controls at the
// end. On false, why may stay empty, which the caller words as a bad value. s can then be partly
// changed, so the caller has to work on a copy.
bool SetKey(Scenario& s, const std::string& key, const std::string& value, std::string& why) {
    if (key == "builtin") {
        // The model's scenario replaces everything set so far, discs and controls included, so
        // this key belongs before the others. It is built aside, and an unknown name leaves s as
        // it was.
        Scenario fresh;
        if (!BuiltinScenario(value, fresh)) {
            why = "unknown model";
            return false;
        }
        s = fresh;
        return true;
    }
    if (key == "model") {
        if (value.empty() || value.size() > 14) {
            why = "the model name takes 1 to 14 bytes";
            return false;
        }
        s.model = value;
        return true;
    }
    if (key == "transport") {
        if (value == "serial") {
            s.transport = Transport::kSerial;
        } else if (value == "usb") {
            s.transport = Transport::kUsb;
        } else {
            return false;
        }
        return true;
    }
    if (key == "units") {
        return SetUnits(value, s.units);
    }
    if (key == "marker_byte") {
        long n = 0;
        if (!ParseNumber(value, 0, 255, n) || (n != 0x00 && n != 0x60)) {
            why = "the marker byte is 0x00 or 0x60";
            return false;
        }
        s.markerByte = static_cast<std::uint8_t>(n);
        return true;
    }
    if (key == "reply_delay") {
        return SetNumber(value, 0, 3600000, s.replyDelayMs);
    }
    if (key == "power_off_report") {
        return ParseBool(value, s.powerOffReport);
    }
    if (key == "socket") {
        s.socketPath = value;
        return true;
    }
    if (key == "kit.version") {
        return SetNumber(value, 0, 0xFFFF, s.kit.version);
    }
    if (key == "kit.send_delay") {
        return SetNumber(value, -1, 0xFFFF, s.kit.sendDelay);
    }
    if (key == "kit.busy_attention") {
        return SetNumber(value, 0, 1000, s.kit.busyAttention);
    }
    if (key == "system.power") {
        return ParseBool(value, s.system.poweredOn);
    }
    if (key == "system.input") {
        // The input is the first byte of the system state, so a later line that gives the whole of
        // system.state overwrites it.
        return SetNumber(value, 0, 255, s.system.state[0]);
    }
    if (key.rfind("system.state", 0) == 0) {
        return SetArray(s.system.state, key, value, false);
    }
    if (key.rfind("system.status", 0) == 0) {
        return SetArray(s.system.status, key, value, false);
    }
    if (key == "system.destination" || key == "system.volume") {
        return SetNumber(value, 0, 255,
                         key == "system.volume" ? s.system.volume : s.system.destination);
    }
    // Both decks share this block, and key[3] is the letter that tells them apart. A field not
    // matched here, such as md_a.silent, falls through to the unit controls below.
    if (key.rfind("md_a.", 0) == 0 || key.rfind("md_b.", 0) == 0) {
        MdDeckState& deck = key[3] == 'a' ? s.mdA : s.mdB;
        std::string field = key.substr(5);
        if (field.rfind("status", 0) == 0) {
            return SetArray(deck.status, field, value, false);
        }
        if (field.rfind("info", 0) == 0) {
            return SetArray(deck.info, field, value, true);
        }
        if (field == "ef") {
            // early and late turn the sending on and choose its moment; a plain yes or no goes
            // with kInWait.
            if (value == "early" || value == "late") {
                deck.sendsEf = true;
                deck.efTiming = value == "early" ? EfTiming::kEarly : EfTiming::kLate;
                return true;
            }
            deck.efTiming = EfTiming::kInWait;
            return ParseBool(value, deck.sendsEf);
        }
        if (field == "disc") {
            Disc disc;
            if (!ParseDisc(value, disc)) {
                why = "a disc is: slot [\"title\"] m:ss ...";
                return false;
            }
            MdDisc md;
            md.slot = disc.slot;
            md.titleA = disc.title;
            // The sum of the track times decides the time left: 3600 seconds leave 74 * 60 - 3600
            // = 840. From 4440 on it is 0, because the unsigned subtraction would wrap.
            std::uint32_t total = 0;
            for (std::uint32_t seconds : disc.seconds) {
                md.tracks.push_back({seconds, 0, {}, {}});
                total += seconds;
            }
            // What a 74-minute disc has left.
            md.recordableS = total < kMdDiscS ? kMdDiscS - total : 0;
            // A slot holds one disc, so an earlier one goes, together with its track modes, before
            // the new one is added.
            std::erase_if(deck.discs, [&](const MdDisc& d) { return d.slot == md.slot; });
            deck.discs.push_back(md);
            return true;
        }
        if (field == "modes") {
            return SetTrackModes(value, deck, why);
        }
        if (field == "change") {
            return SetNumber(value, 0, 60000, deck.changeMs);
        }
        if (field == "record_track") {
            return SetNumber(value, 0, 24 * 3600, deck.recordTrackS);
        }
        if (field == "sf_edit_step") {
            return SetNumber(value, 0, 60000, deck.sfEditStepMs);
        }
        if (field == "sf_edit_end") {
            if (value != "done" && value != "failure" && value != "silence") {
                return false;
            }
            deck.sfEditEnd = value == "failure"   ? SfEditEnd::kFailure
                             : value == "silence" ? SfEditEnd::kSilence
                                                  : SfEditEnd::kDone;
            return true;
        }
        if (field == "divide_report") {
            return ParseBool(value, deck.reportsDividePoint);
        }
        if (field == "stop_keeps_track") {
            return ParseBool(value, deck.keepsTrackWhenStopped);
        }
        if (field == "input_level") {
            return SetInputLevel(value, deck, why);
        }
        if (field == "sync_level") {
            long dB = 0;
            if (!ParseNumber(value, -128, 127, dB)) {
                return false;
            }
            // The signed level is kept in a byte as two's complement: -1 becomes 0xFF and -128
            // becomes 0x80.
            deck.level = static_cast<std::uint8_t>(dB);
            return true;
        }
        if (field == "fade_in" || field == "fade_out") {
            return SetNumber(value, 0, 255, field == "fade_in" ? deck.fadeIn : deck.fadeOut);
        }
    }
    if (key.rfind("timer.status", 0) == 0) {
        return SetArray(s.timer.status, key, value, true);
    }
    if (key == "tape.decks") {
        // 1 a single deck, 2 a double deck (bits 0 to 2 of the status).
        std::uint8_t decks = 1;
        if (!SetNumber(value, 1, 2, decks)) {
            return false;
        }
        // The low three bits are cleared before the number goes in, so a change from 1 to 2 gives
        // 2 and not 3. The other bits stay.
        s.tape.status[0] = static_cast<std::uint8_t>((s.tape.status[0] & ~0x07) | decks);
        return true;
    }
    if (key == "timer.format") {
        return SetNumber(value, 0, 2, s.timer.clockFormat);
    }
    if (key == "timer.clock_set") {
        return ParseBool(value, s.timer.clockSet);
    }
    if (key == "timer.reports") {
        return ParseBool(value, s.timer.reports);
    }
    if (key == "timer.clock") {
        std::istringstream in(value);
        long y = 0, mo = 0, d = 0, h = 0, mi = 0, wd = 0;
        // The stream has to deliver six numbers before they are compared, and the fields are
        // stored after the last test, so a refused clock is not left half set.
        if (!(in >> y >> mo >> d >> h >> mi >> wd) || y < 0 || y > 0xFFFF || mo < 1 || mo > 12 ||
            d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || wd < 0 || wd > 6) {
            why = "a clock is: year month day hour minute weekday";
            return false;
        }
        s.timer.year = static_cast<int>(y);
        s.timer.month = static_cast<std::uint8_t>(mo);
        s.timer.day = static_cast<std::uint8_t>(d);
        s.timer.hour = static_cast<std::uint8_t>(h);
        s.timer.minute = static_cast<std::uint8_t>(mi);
        s.timer.weekday = static_cast<std::uint8_t>(wd);
        return true;
    }
    if (key.rfind("capability.", 0) == 0) {
        std::uint32_t bit = UnitByName(key.substr(11));
        if (bit == 0) {
            why = "unknown unit";
            return false;
        }
        std::array<std::uint8_t, 6> data{};
        // The fixed key has no bracket, so the value is read as a whole list of up to six bytes;
        // "01 02" leaves the other four at 0.
        if (!SetArray(data, "capability", value, true)) {
            return false;
        }
        s.capabilities[UnitAddress(bit)] = data;
        return true;
    }
    if (key == "cd.disc" || key == "md.disc") {
        Disc disc;
        if (!ParseDisc(value, disc)) {
            why = "a disc is: slot [\"title\"] m:ss ...";
            return false;
        }
        if (key == "md.disc") {
            s.mdDiscs.push_back(disc);
            return true;
        }
        // A CD's title is the one its text carries.
        disc.hasText1 = !disc.title.empty();
        disc.text1.title = disc.title;
        // A disc already in the slot goes with its texts and first track, so cd.text and
        // cd.first_track lines have to follow the disc they describe.
        std::erase_if(s.cdDiscs, [&](const Disc& d) { return d.slot == disc.slot; });
        s.cdDiscs.push_back(disc);
        return true;
    }
    if (IsCdKey(key)) {
        return SetCdKey(s, key.substr(3), value, why);
    }
    // The return value says whether the key was a tuner field, and ok whether its value was good.
    // The two are kept apart so that tuner.late, which is no tuner field, goes on to the unit
    // controls.
    if (bool ok = true;
        key.rfind("tuner.", 0) == 0 && SetTunerField(s.tuner, key.substr(6), value, ok)) {
        return ok;
    }
    std::size_t dot = key.find('.');
    // The part before the first dot has to be a unit's name: "u40.late" sets lateMs in the
    // controls stored under address 0x40.
    if (dot != std::string::npos) {
        std::uint32_t bit = UnitByName(key.substr(0, dot));
        if (bit != 0) {
            return SetControl(s.controls[UnitAddress(bit)], key.substr(dot + 1), value);
        }
    }
    why = "unknown key";
    return false;
}

}  // namespace

// Expects a single bit, not a mask of several units. 0 means that the table has no such unit.
std::uint8_t UnitAddress(std::uint32_t unitBit) {
    for (const UnitInfo& u : kUnits) {
        if (u.bit == unitBit) {
            return u.address;
        }
    }
    return 0;
}

// The reverse of UnitAddress, except that six addresses lead to the CD changer while its bit leads
// back to 0x90. 0 means that no unit has the address.
std::uint32_t UnitBit(std::uint8_t address) {
    // The CD changer answers for 0x90 to 0x95 (the eject requests reach them all).
    if (address >= 0x90 && address <= 0x95) {
        return kUnitCd;
    }
    for (const UnitInfo& u : kUnits) {
        if (u.address == address) {
            return u.bit;
        }
    }
    return 0;
}

// Turns an address into the one under which SetKey stores a unit's controls. 0x93 goes by way of
// kUnitCd to 0x90 and 0xB0 stays as it is. An address without a unit gives 0 in the lookup and is
// returned unchanged.
std::uint8_t ControlAddress(std::uint8_t address) {
    const std::uint8_t base = UnitAddress(UnitBit(address));
    return base ? base : address;
}

// The name belongs to the static table, so the caller must not free it. An unknown bit gives an
// empty string, not null.
const char* UnitName(std::uint32_t unitBit) {
    for (const UnitInfo& u : kUnits) {
        if (u.bit == unitBit) {
            return u.name;
        }
    }
    return "";
}

// Names match exactly, in lower case as in the table. SetUnits and SetKey take 0 as an unknown
// name, so no unit may have 0 as its bit.
std::uint32_t UnitByName(const std::string& name) {
    for (const UnitInfo& u : kUnits) {
        if (name == u.name) {
            return u.bit;
        }
    }
    return 0;
}

bool BuiltinScenario(const std::string& model, Scenario& out) {
    // The result is reset before the search, so nothing of the old scenario is left even when the
    // model is unknown.
    out = Scenario{};
    for (const ModelRow& row : kModels) {
        if (model == row.name) {
            out.model = row.name;
            out.units = row.units;
            // The first status byte follows from the units: kFull gives 0x04 | 0x10 | 0x01 = 0x15,
            // and kUnitMdA alone gives 0x10.
            out.system.status[0] = static_cast<std::uint8_t>(((row.units & kUnitCd) ? 0x04 : 0) |
                                                             ((row.units & kUnitMdA) ? 0x10 : 0) |
                                                             ((row.units & kUnitTuner) ? 0x01 : 0));
            return true;
        }
    }
    // An unknown name is kept, cut to the 14 bytes that the model key also allows.
    out.model = model.substr(0, 14);
    return false;
}

// Drops the result of the search, so an unknown model gives a default scenario that carries its
// name. Callers that need to know the difference use BuiltinScenario.
Scenario Builtin(const std::string& model) {
    Scenario s;
    BuiltinScenario(model, s);
    return s;
}

// Applies the text on top of what out already holds, so a second text can refine a first. The
// first bad line ends the work with -1 and leaves out untouched; error, which may be null, then
// gets the line number and the reason. Returns 0 on success.
int ParseScenario(const std::string& text, Scenario& out, std::string* error) {
    Scenario s = out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in a message agrees with the
        // text.
        ++number;
        std::size_t hash = line.find('#');
        // A '#' inside a quoted title is text, not a comment.
        std::size_t quote = line.find('"');
        if (hash != std::string::npos && (quote == std::string::npos || hash < quote)) {
            line = line.substr(0, hash);
        }
        // This also removes the carriage return of a CRLF line end, which stays in the text
        // because LoadScenario reads in binary mode.
        line = Trim(line);
        if (line.empty()) {
            continue;
        }
        // The first equals sign divides the line, so a value may contain more of them.
        std::size_t eq = line.find('=');
        std::string why;
        if (eq == std::string::npos) {
            why = "expected key = value";
        } else {
            std::string key = Trim(line.substr(0, eq));
            std::string value = Trim(line.substr(eq + 1));
            if (SetKey(s, key, value, why)) {
                continue;
            }
            if (why.empty()) {
                why = "bad value for " + key;
            }
        }
        if (error) {
            *error = "line " + std::to_string(number) + ": " + why;
        }
        return -1;
    }
    out = s;
    return 0;
}

// Returns -1 and leaves out unchanged when the file cannot be opened or a line is bad. An empty
// file is accepted and changes nothing.
int LoadScenario(const std::string& path, Scenario& out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) {
            *error = path + ": cannot be read";
        }
        return -1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    int rc = ParseScenario(text.str(), out, error);
    if (rc != 0 && error) {
        *error = path + ": " + *error;
    }
    return rc;
}

}  // namespace sim
