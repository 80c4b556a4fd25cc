#pragma once
// Which stored records a program run may have removed or changed: judged
// from the windows and dialogs the run reached and what the soak did at the
// units meanwhile. A record gone or changed in a run that reached nothing
// able to do it is lost (or damaged) by the program.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

struct StoredRecord {
    std::string hash;  // of its content
    long index = -1;   // its place in its file, where tessaly-soak-check names it
};
// "file id" -> the record, as tessaly-soak-check prints them.
using Records = std::map<std::string, StoredRecord>;

// tessaly-soak-check's output: its records, and its damage lines (without
// their "D ") into damaged.
Records ParseCheck(const std::string& text, std::vector<std::string>& damaged);

struct RunTrace {
    std::set<std::string> reached;     // the names reached.log gives, this run
    std::vector<std::string> atUnits;  // the simulator's console commands sent this run
};

struct Judgement {
    int gone = 0;
    int changed = 0;
    int added = 0;
    int foundAgain = 0;  // MD discs whose key moved with their contents
    std::vector<std::string> faults;
    std::vector<std::string> notes;
};

Judgement JudgeRecords(const Records& before, const Records& after, const RunTrace& run);

// Every fault a check of the records found (its damage and the judgement's),
// as one report; empty when there is none.
std::string TellFaults(const std::vector<std::string>& damaged, const Judgement& j);

}  // namespace soak
