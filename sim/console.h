#pragma once
// The simulator's commands, one a line on its standard input: what a user at
// the real system can do while the program runs.
//
//   off                      switch the system off at the unit
//   unplug                   pull the interface kit out
//   report ADDR CODE [DATA]  the unit at reply address ADDR sends report
//                            CODE with DATA (hex bytes: report 98 70 01 02)
//   md A|B edit erase N | divide N SECONDS | combine N | move N TO | title TEXT
//                            an edit at the MD deck of its current disc
//   md A|B disc N [play|cue|record]   a changer loads disc N
//   md A|B rec | stop        the deck's REC and STOP buttons
//   md A|B eject N           the deck's eject button: the disc of slot N out
//   md A|B insert N          the disc of slot N put in again as it was ejected
//                            (or the scenario's), into that slot if it is empty
//   md A|B exchange [N]      the disc in the loaded slot taken out and one put
//                            in its place (the same, or with N the disc last
//                            ejected from slot N), which the deck reads in anew
//   md A|B sfedit on|off     the deck left in S.F Edit mode (as a PC that
//                            started one and went away leaves it), or out
//   tuner preset BAND N FREQ a station stored at the tuner: FREQ in the
//                            band's preset N (bands 0 FM, 1 AM, 2 LW, 3 MW, 4 SW)
//   cd tray N                a CD changer tray opened and closed: the disc in
//                            slot N taken out, or the one taken out put back
//   silent ADDR SECONDS      the unit at bus address ADDR answers nothing for
//                            a while, then answers again
//   refuse ADDR OP [0E|0F]   the unit refuses request OP (0F unless told)
//   clear ADDR               the unit answers as it should again
//   help                     list the commands
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace sim {

class CSimulator;

class CConsole {
public:
    // The most data bytes a report carries (a frame is at most 65 bytes).
    static constexpr std::size_t kMaxReportData = 60;

    // `given`: the scenario as its file has it, before a kept state: the
    // discs a deck's slots held, to be put in again.
    explicit CConsole(CSimulator& simulator, Scenario given = {})
        : m_sim(simulator), m_given(std::move(given)) {}

    // Runs one line; returns what to tell the user (empty for an empty line).
    std::string Run(const std::string& line);
    static std::string Help();

private:
    std::string RunMd(const std::vector<std::string>& args, const std::string& rest);
    // The disc last taken out of the deck's slot, else the scenario's disc of
    // that slot.
    std::optional<MdDisc> DiscOutOf(std::uint8_t address, int slot) const;
    std::string RunCd(const std::vector<std::string>& args);
    std::string RunTuner(const std::vector<std::string>& args);
    std::string RunControl(const std::string& command, const std::vector<std::string>& args);

    CSimulator& m_sim;
    Scenario m_given;
    // The discs taken out of the changer's slots, to be put back.
    std::map<int, Disc> m_takenOut;
};

}  // namespace sim
