#pragma once
// Which stored records a program run may have removed or changed: judged
// from the windows and dialogs the run reached and what the soak did at the
// units meanwhile. A record gone or changed in a run that reached nothing
// able to do it is lost (or damaged) by the program.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/soak_driver/screen.h"

namespace soak {

struct StoredRecord {
    std::string hash;  // of its content
    long index = -1;   // its place in its file, where tessaly-soak-check names it
    // A disc record as tessaly-soak-check describes it ("S" lines): the
    // tracks its key counts, its child count, its tracks' numbers in chain
    // order, and what the owner may set (title A and B, text C (the
    // artist), text D, URL, genre, the two jackets), each as a hash, "-"
    // where it holds none.
    bool described = false;
    int keyTracks = -1;
    int childCount = -1;
    std::vector<int> tracks;
    std::vector<std::string> owner;
};
// "file id" -> the record, as tessaly-soak-check prints them.
using Records = std::map<std::string, StoredRecord>;

// tessaly-soak-check's output: its records, and its damage lines (without
// their "D ") into damaged.
Records ParseCheck(const std::string& text, std::vector<std::string>& damaged);

struct RunTrace {
    std::set<std::string> reached;     // the names reached.log gives, this run
    std::vector<std::string> atUnits;  // the simulator's console commands sent this run
    // The edits made that take records away, one entry an edit: "FILE edit"
    // (a deck's edit of the disc it holds, its dialog's OK pressed) or "FILE
    // library" (records deleted in the Disc Library), as EditMadeBy gives.
    std::vector<std::string> made;
};

// What an OK pressed in a dialog of kind dialogKind over a component window
// that shows view (window_list's ViewShown) takes away: "md1.2db edit",
// "cd.2db library", ...; empty when it takes nothing away (a move, a
// division, a fade, a level shift, an album's tracks, a cancel).
std::string EditMadeBy(const std::string& dialogKind, const std::string& view);
// What a press at x,y of the screen makes, as EditMadeBy gives it: the OK
// of a dialog that takes records away, over the view the Sub Window shows.
std::string EditMadeByPress(const Snapshot& s, int x, int y);
// The same for the dialog's OK, however it is pressed.
std::string EditMadeByDialog(const Snapshot& s, const Window& dialog);
// The same for a key (its X keysym) sent to the dialog: Return answers the
// dialog's default button, which is OK but in the Erase dialog (No there),
// unless another button has the focus; space presses the focused button.
std::string EditMadeByKey(const Snapshot& s, const Window& dialog, const std::string& sym);

struct Judgement {
    int gone = 0;
    int changed = 0;
    int added = 0;
    int foundAgain = 0;  // MD discs whose key moved with their contents
    std::vector<std::string> faults;
    std::vector<std::string> notes;
};

Judgement JudgeRecords(const Records& before, const Records& after, const RunTrace& run);
// What the records hold after a run, whatever came before (JudgeRecords
// tells it too): an MD disc's tracks set against its key, as the program's
// look-up of a disc by its key sets them (as many as the key counts,
// numbered 1 to n in chain order); two records under one key, unless both
// hold something the owner set that differs (two discs that share a key);
// two tracks of a disc with one number.
Judgement JudgeStored(const Records& after);

// Every fault a check of the records found (its damage and the judgement's),
// as one report; empty when there is none.
std::string TellFaults(const std::vector<std::string>& damaged, const Judgement& j);

}  // namespace soak
