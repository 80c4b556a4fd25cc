/*
 * Turns the text of preset, station and area files into structs and writes presets back as text;
 * no file is opened here and no state outlives a call. The readers walk the text line by line,
 * taking a line that begins with a digit as a record and, in the preset and station files, other
 * lines as "keyword = value" texts. Those texts stand before the record they belong to, so
 * ReadPresets and WritePresets must keep the same order. For a rewrite, the offset ReadPresets
 * returns goes to UnusedBlocks, which cuts out the part to keep.
 */
#include "model/station_files.h"

#include <algorithm>
#include <cstdio>

namespace stationfile {
namespace {

bool IsControl(char c) {
    // Where char is signed, code-page bytes from 0x80 up are negative and would pass as below
    // 0x20; the cast keeps them as text.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The line up to its first control character (the CR of CR LF included).
std::string_view Visible(std::string_view line) {
    const auto end = std::find_if(line.begin(), line.end(), IsControl);
    return line.substr(0, static_cast<std::size_t>(end - line.begin()));
}

// Calls each(line) for every line; a line ends at LF.
template <class F>
void ForEachLine(std::string_view text, F each) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        each(text.substr(0, lf));
        // A last line without an LF is still passed on, while an LF at the very end is not
        // followed by an extra empty line.
        if (lf == std::string_view::npos) {
            break;
        }
        text.remove_prefix(lf + 1);
    }
}

// "keyword [blanks] = [blanks] value": the value when the line is that
// keyword's line.
bool Keyword(std::string_view line, std::string_view keyword, std::string& value) {
    if (line.substr(0, keyword.size()) != keyword) {
        return false;
    }
    std::size_t i = keyword.size();
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    // Only blanks may stand between the keyword and the '=', so "Area" does not match an "AreaAll"
    // line and a longer word is no false hit. On false, value is untouched.
    if (i >= line.size() || line[i] != '=') {
        return false;
    }
    ++i;
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    value = std::string(Visible(line.substr(i)));
    return true;
}

// The text between the first pair of double quotes.
std::string Quoted(std::string_view value) {
    const std::size_t open = value.find('"');
    // A missing opening quote makes close npos as well, so one test covers both missing quotes. An
    // empty pair of quotes gives an empty string, not the error text.
    const std::size_t close = open == std::string_view::npos ? open : value.find('"', open + 1);
    if (close == std::string_view::npos) {
        return kSyntaxError;
    }
    return std::string(value.substr(open + 1, close - open - 1));
}

// A station or preset line: frequency, comma, name, optionally a comma and
// the third column.
void ReadStationLine(std::string_view line, Units units, int& frequency, std::string& name,
                     std::string& third) {
    // Cutting the line here keeps the CR out of the last column. "87.50,   Radio X,   12" in MHz
    // gives 8750, "Radio X" and "12"; a line without a comma gives just the frequency, with both
    // texts cleared.
    line = Visible(line);
    frequency = ParseFrequency(line, units);
    name.clear();
    third.clear();
    std::size_t i = line.find(',');
    if (i == std::string_view::npos) {
        return;
    }
    ++i;
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    // Without a second comma find returns npos, and the name then runs to the end of the line.
    const std::size_t nameEnd = std::min(line.find(',', i), line.size());
    name = std::string(line.substr(i, nameEnd - i));
    if (nameEnd >= line.size()) {
        return;
    }
    i = nameEnd + 1;
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] != ',' &&
           !(line[end] == ' ' && (end + 1 >= line.size() || line[end + 1] < '0'))) {
        ++end;
    }
    third = std::string(line.substr(i, end - i));
}

void Append(std::string& out, std::string_view format, const std::string& value) {
    // The format must contain "%s". The value is inserted as plain text, so a percent sign in it
    // has no effect.
    const std::size_t s = format.find("%s");
    out += format.substr(0, s);
    out += value;
    out += format.substr(s + 2);
}

// The URL line is left out when its text is empty or only the 20 spaces
// the station dialogs fill it with.
bool WritesUrl(const std::string& url) {
    return !url.empty() && url != std::string(20, ' ');
}

}  // namespace

std::string CleanValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        // Blanks are dropped only while out is still empty; those inside or after the text stay.
        if (!IsControl(c) && !(out.empty() && IsBlank(c))) {
            out += c;
        }
    }
    return out;
}

std::string CleanColumn(std::string_view value) {
    std::string out = CleanValue(value);
    // The reader ends a column at a comma, so one inside a name would spill its rest into the
    // third column. Removing it can bare a space: ", X" becomes " X", hence the second trim.
    out.erase(std::remove(out.begin(), out.end(), ','), out.end());
    // A reader skips the spaces after the comma: none may lead.
    out.erase(0, std::min(out.find_first_not_of(' '), out.size()));
    return out;
}

int ParseFrequency(std::string_view text, Units units) {
    std::size_t i = 0;
    long whole = 0;
    // The bound stops after at most seven significant digits, so even 9999999 * 100 + 99 fits a
    // 32-bit int.
    while (i < text.size() && IsDigit(text[i]) && whole < 1000000) {
        whole = whole * 10 + (text[i] - '0');
        ++i;
    }
    if (units == Units::kKhz || i >= text.size() || text[i] != '.') {
        return static_cast<int>(whole);
    }
    ++i;
    int fraction = 0;
    int digits = 0;
    while (i < text.size() && IsDigit(text[i]) && digits < 2) {
        fraction = fraction * 10 + (text[i] - '0');
        ++digits;
        ++i;
    }
    // A single decimal stands for tenths: "87.5" has fraction 5, which becomes 50 and gives 8750.
    // Further decimals are cut, not rounded: "87.525" gives 8752.
    if (digits == 1) {
        fraction *= 10;
    }
    return static_cast<int>(whole * 100 + fraction);
}

std::size_t ReadPresets(std::string_view text, Units units, StationPreset* presets, int count,
                        std::string* area) {
    int index = 0;
    // Holds unless the count-th block is reached. With count 0 no line is looked at, not even
    // AREA, and the whole text counts as rest.
    std::size_t rest = count > 0 ? text.size() : 0;
    // Collects the texts of a block until its frequency line, which comes last, completes it.
    StationPreset pending;
    ForEachLine(text, [&](std::string_view line) {
        if (index >= count) {
            return;
        }
        std::string value;
        if (!line.empty() && IsDigit(line[0])) {
            ReadStationLine(line, units, pending.frequency, pending.name, pending.third);
            presets[index++] = std::move(pending);
            // Starts the next block empty, so a text it lacks does not carry over from the preset
            // before.
            pending = StationPreset{};
            if (index == count) {
                // The line is a view into text, so the pointer difference is its offset; the 1
                // skips its LF, and min covers a last line that has none.
                rest = std::min(text.size(), static_cast<std::size_t>(line.data() - text.data()) +
                                                 line.size() + 1);
            }
        } else if (Keyword(line, "BCS_Info", value)) {
            pending.bcsInfo = value;
        } else if (Keyword(line, "Address", value)) {
            pending.address = value;
        } else if (Keyword(line, "Tel", value)) {
            pending.tel = value;
        } else if (Keyword(line, "URL", value)) {
            pending.url = value;
        } else if (Keyword(line, "JacketSAM", value)) {
            pending.jacketSam = value;
        } else if (Keyword(line, "JacketORG", value)) {
            pending.jacketOrg = value;
        } else if (area != nullptr && Keyword(line, "AREA", value)) {
            *area = value;
        }
    });
    return rest;
}

std::string UnusedBlocks(std::string_view text, std::size_t rest) {
    text.remove_prefix(std::min(rest, text.size()));
    // The blank lines that end the last block read are written with it.
    while (!text.empty()) {
        // The first line with content is left in place whole. Without this skipping, each rewrite
        // of the FM file would add one more blank line before the kept blocks.
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            break;
        }
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
    return std::string(text);
}

std::string WritePresets(const StationPreset* presets, int count, const std::string* area) {
    // The area pointer also selects the FM layout: MHz, other spacing around some '=' signs and a
    // blank line after each block.
    const bool fm = area != nullptr;
    std::string out;
    if (fm) {
        Append(out, "AREA = %s\r\n", CleanValue(*area));
    }
    for (int i = 0; i < count; ++i) {
        const StationPreset& p = presets[i];
        auto line = [&out](const char* format, const std::string& value) {
            // Cleaning takes out CR and LF, so a value cannot break into a second line. Empty
            // texts get no line and read back as empty.
            const std::string clean = CleanValue(value);
            if (!clean.empty()) {
                Append(out, format, clean);
            }
        };
        line("BCS_Info\t=\t%s\r\n", p.bcsInfo);
        line("Address\t=\t%s\r\n", p.address);
        line(fm ? "Tel\t=\t%s\r\n" : "Tel\t\t=\t%s\r\n", p.tel);
        if (WritesUrl(p.url)) {
            line("URL\t=\t%s\r\n", p.url);
        }
        line(fm ? "JacketSAM = %s\r\n" : "JacketSAM\t=\t%s\r\n", p.jacketSam);
        line(fm ? "JacketORG = %s\r\n" : "JacketORG\t=\t%s\r\n", p.jacketOrg);
        // An unused preset is still written, as "0.00," or "0,", because the reader finds presets
        // by counting frequency lines; leaving one out would shift those after it. Negative values
        // become 0. For FM, 8750 is written as "87.50".
        const int f = std::max(0, p.frequency);
        char number[32];
        if (fm) {
            std::snprintf(number, sizeof number, "%d.%02d,   ", f / 100, f % 100);
        } else {
            std::snprintf(number, sizeof number, "%d,   ", f);
        }
        out += number;
        out += CleanColumn(p.name);
        // The third column goes back as it came, so nothing read is lost.
        if (const std::string third = CleanColumn(p.third); !third.empty()) {
            out += ",   " + third;
        }
        out += fm ? "\r\n\r\n" : "\r\n";
    }
    return out;
}

void ReadStationList(std::string_view text, Units units, bool withAreas, StationList& out) {
    // Clears the earlier content, so reading into the same list again does not append to it.
    out = StationList{};
    std::size_t areas = 0;
    ForEachLine(text, [&](std::string_view line) {
        std::string value;
        if (!line.empty() && IsDigit(line[0])) {
            StationListEntry e;
            ReadStationLine(line, units, e.frequency, e.name, e.third);
            out.stations.push_back(std::move(e));
        } else if (withAreas && Keyword(line, "AreaAll", value)) {
            out.allAreas = Quoted(value);
        } else if (withAreas && Keyword(line, "Area", value)) {
            value = Quoted(value);
            // An empty name takes no slot, and names beyond the array's size are ignored.
            if (!value.empty() && areas < out.areas.size()) {
                out.areas[areas++] = value;
            }
        } else if (Keyword(line, "BCS_Info", value)) {
            StationEntry e;
            // BCS_Info precedes its station's line, so the present size is the index that station
            // will get. If no station line follows, it is one past the end of stations.
            e.station = static_cast<int>(out.stations.size());
            e.bcsInfo = value;
            out.texts.push_back(std::move(e));
        } else if (out.texts.empty()) {
            // The other texts belong to a station that a BCS_Info line began.
        } else if (Keyword(line, "Address", value)) {
            out.texts.back().address = value;
        } else if (Keyword(line, "Tel", value)) {
            out.texts.back().tel = value;
        } else if (Keyword(line, "URL", value)) {
            out.texts.back().url = value;
        }
    });
}

std::vector<AreaStation> ReadAreaStations(std::string_view text) {
    std::vector<AreaStation> out;
    ForEachLine(text, [&](std::string_view line) {
        line = Visible(line);
        if (line.empty() || !IsDigit(line[0])) {
            return;
        }
        AreaStation r;
        r.number = ParseFrequency(line, Units::kKhz);
        std::size_t i = line.find(',');
        std::string_view frequency;
        // Here i stands on a comma at the top of each pass. The first field that begins with a
        // digit is the frequency and ends the scan, so keys after it are not read. Blanks are not
        // skipped: a key must follow its comma directly.
        while (i != std::string_view::npos && i < line.size()) {
            ++i;
            const std::size_t end = std::min(line.find(',', i), line.size());
            const std::string_view field = line.substr(i, end - i);
            if (!field.empty() && IsDigit(field[0])) {
                frequency = field;
                break;
            }
            const std::size_t eq = field.find('=');
            if (eq != std::string_view::npos) {
                const std::string_view key = field.substr(0, eq);
                std::string value(field.substr(eq + 1));
                if (key == "AREA") {
                    r.area = value;
                } else if (key == "STNAME") {
                    r.name = value;
                } else if (key == "BAND") {
                    r.band = value;
                } else if (key == "Tel") {
                    r.tel = value;
                }
            }
            i = end;
        }
        // The unit depends on BAND, so the frequency is parsed only after the scan:
        // "3,BAND=FM,87.5" gives number 3 and 8750. Without a frequency field the result is 0.
        const bool mhz = r.band == "FM" || r.band == "fm";
        r.frequency = ParseFrequency(frequency, mhz ? Units::kMhz : Units::kKhz);
        out.push_back(std::move(r));
    });
    return out;
}

}  // namespace stationfile
