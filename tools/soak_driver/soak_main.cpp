// tessaly-soak: a seeded soak of user input over the program's windows,
// under the sanitizers, against the simulated component system. tools/soak
// sets up the display and folders and runs it; see there.
//
//   tessaly-soak --display :N --run-dir DIR --sim SIM --program PROGRAM
//                --check CHECK --scenario FILE [--prefixes FILE] [--windows FILE]
//                [--seconds N] [--seed S] [--replay FILE] [--quit-seconds N]
//
// Every input it sends goes, with its time, to DIR/inputs.log; --replay
// sends such a file again with the same timing; --quit-seconds gives a quit
// from the bar that long before SIGTERM (240). Every window and dialog
// reached goes to DIR/reached.log, what happened to DIR/soak.log. Exit 0:
// nothing found; 1: a fault (crash, exit other than a clean quit, a quit
// that needed SIGTERM, sanitizer report, hang, lost or damaged record, an MD
// record that does not hold its key's tracks, a leftover under a disc's
// key); 2: it could not run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tools/soak_driver/record_rules.h"
#include "tools/soak_driver/screen.h"
#include "tools/soak_driver/window_list.h"
#include "tools/soak_driver/x_input.h"

namespace fs = std::filesystem;
using namespace soak;

namespace {

struct Options {
    std::string display;
    fs::path runDir;
    std::string sim;
    std::string program;
    std::string check;
    std::string scenario;
    std::string prefixes;
    // The program's windows and dialogs; else soak_windows.txt beside prefixes.
    std::string windows;
    long seconds = 600;
    std::uint64_t seed = 1;
    std::string replay;
    std::string prefix;  // the scripted start of every run, else a random one
    // The round's scenarios, one an instance, and which of them this is: the
    // scripted starts are shared out among the instances that can run them.
    std::vector<std::string> round;
    std::size_t share = 0;
    long quitSeconds = 240;  // a quit from the bar, before SIGTERM
};

// Thrown out of any wait: the program ended cleanly, the time is up, or a
// fault stops the soak.
struct Exited {};
struct TimeUp {};
struct Stopped {};

struct PrefixStep {
    std::string verb;
    std::vector<std::string> args;
};
struct Prefix {
    std::string name;
    std::string scenario;  // empty: every scenario
    std::vector<PrefixStep> steps;
    bool mine = true;  // this instance's share of the round
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) {
        w.push_back(s);
    }
    return w;
}

std::string HexOf(const std::string& s) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out.empty() ? "-" : out;
}

std::string FromHex(const std::string& h) {
    std::string out;
    if (h == "-") {
        return out;
    }
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    }
    return out;
}

// Texts typed into fields: empty, short, long, code page 932 (with its
// extensions, half-width kana) and characters it cannot hold.
const std::vector<std::string> kClipTexts = {
    "",
    "Soak title",
    std::string(300, 'W'),
    "12:34",
    "59:59:59",
    "\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xae\xe5\xa4\x9c",                          // 東京の夜
    "\xef\xbd\xb1\xef\xbd\xb0\xef\xbe\x83\xef\xbd\xa8\xef\xbd\xbd\xef\xbe\x84",  // ｱｰﾃｨｽﾄ
    "\xe2\x91\xa0\xe2\x91\xa1\xe3\x88\xb1\xe9\xab\x99",                          // ①②㈱髙
    "\xf0\x9f\x8e\xb5 music \xe2\x82\xac",                                       // not in 932
    "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86"
    "\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9"
    "\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88"
    "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86"
    "\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9"
    "\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88",
    "a\tb\nc",
    "-1",
    "99999999999",
};
// Typed key by key.
const std::vector<std::string> kTypedTexts = {"abc", "soak 7", "0", "12", "x y z 9 8 7"};
// An input the program has not taken after this long is taken for lost.
constexpr long kInputLost = 20000;
// The bar's height with its tool row shown.
constexpr int kBarWithToolRow = 50;
// The longest time-out the program gives a wait of its own (a device
// command's in a dubbing run, CDeviceCmd::kSynchroTimeoutMs); a wait of its
// own that outlasts it, by more than a loaded machine's slack, never ends.
constexpr long kLongestProgramWaitMs = 30000;
constexpr long kProgramWaitSlackMs = 15000;
// A program that quits takes its windows away, so input cannot tell; its
// heartbeat and status writer still do.
constexpr long kQuitStillMs = 60000;
// From its start to its probe's first status write (a few seconds, under the
// sanitizers on a loaded machine some twenty): a minute is a hang.
constexpr long kFirstStatusMs = 60000;
// A dialog's OK and Cancel buttons, whatever their texts.
constexpr long kOkId = 1;
constexpr long kCancelId = 2;
// The power question (CPowerOffDlg): its quitting answers, switching the
// system off or not (Return answers the latter), and the one that stays.
constexpr unsigned kPowerQuestion = 115;
constexpr long kShutOffId = 1018;
constexpr long kQuitOnlyId = 1020;
constexpr long kStayId = 1021;
// The box the quit opens after its power question's "Shut off power" (the
// system's power-off not confirmed) comes up within this long of it (the
// answer is waited for, a device time-out at most, slower under load).
constexpr long kQuitBoxMs = 60000;
// Where a right-click on the bar opens its menu.
constexpr int kBarMenuX = 6;
constexpr int kBarMenuY = 12;

const std::vector<std::string> kKeys = {"Return", "Escape", "Tab",       "Left",  "Right", "Up",
                                        "Down",   "Delete", "BackSpace", "space", "Home",  "End",
                                        "Prior",  "Next",   "a",         "m",     "1",     "F1"};

class Soak {
public:
    explicit Soak(Options o) : m_o(std::move(o)), m_rng(m_o.seed) {}

    int Run();

private:
    // ---- Logs -----------------------------------------------------------------
    long Ms() const {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - m_start)
                                     .count());
    }
    void Note(const std::string& what) { m_soakLog << Ms() << ' ' << what << std::endl; }
    void LogInput(const std::string& line) {
        m_inputs << Ms() << ' ' << line << '\n';
        m_inputs.flush();
        m_recent.push_back(std::to_string(Ms()) + " " + line);
        if (m_recent.size() > 40) {
            m_recent.pop_front();
        }
    }
    void Fault(const std::string& what);

    // ---- Inputs, each one logged ------------------------------------------------
    void Move(int x, int y) {
        x = std::clamp(x, 0, m_x.ScreenWidth() - 1);
        y = std::clamp(y, 0, m_x.ScreenHeight() - 1);
        // A move to where the pointer is brings no event: nothing to answer.
        SyncPointer();
        if (x == m_px && y == m_py) {
            return;
        }
        LogInput("move " + std::to_string(x) + " " + std::to_string(y));
        m_x.Move(x, y);
        m_px = x;
        m_py = y;
        Sent(true);
    }
    void SyncPointer() {
        int x = 0, y = 0;
        if (m_x.Pointer(x, y)) {
            m_px = x;
            m_py = y;
        }
    }
    void Button(int b, bool down) {
        if (down) {
            NotePress(b);
        }
        LogInput(std::string(down ? "down " : "up ") + std::to_string(b));
        m_x.Button(b, down);
        Sent(true);
    }
    void Key(const std::string& sym, bool down) {
        if (down) {
            NoteKey(sym);
        }
        LogInput(std::string(down ? "keydown " : "keyup ") + sym);
        m_x.Key(sym, down);
        Sent(false);
    }
    // Every key and button the X server holds is let go: one a run's end
    // cut short would be held into the next start.
    void LetGo() {
        std::vector<std::string> keys;
        std::vector<int> buttons;
        m_x.Held(keys, buttons);
        for (const std::string& k : keys) {
            Key(k, false);
        }
        for (int b : buttons) {
            Button(b, false);
        }
    }
    void Clip(const std::string& text) {
        LogInput("clip " + HexOf(text));
        m_x.SetClipboard(text);
    }
    void SimCommand(const std::string& line) {
        LogInput("sim " + line);
        Note("at the units: " + line);
        m_atUnitsThisRun.push_back(line);
        if (m_simIn >= 0) {
            const std::string l = line + "\n";
            if (write(m_simIn, l.data(), l.size()) < 0) {
                Note("the simulator's console is gone");
            }
        }
    }
    // An input is answered once the program takes it; one that reaches no
    // window of the program (the root under the pointer) is not owed an
    // answer.
    void Sent(bool pointer) {
        ++m_inputsSent;
        m_lastSent = Ms();
        if (m_answerAsked >= 0) {
            return;
        }
        const Window* w = WindowAt(m_snap, m_px, m_py);
        unsigned long to = w != nullptr ? w->xid : 0;
        if (!pointer) {
            const unsigned long focus = m_x.FocusTop();
            to = focus == XInput::kPointerRoot ? to : focus;
        }
        if (to != 0) {
            m_answerAsked = Ms();
            m_inputAtAsk = m_status.input;
            m_askedWindow = to;
        }
    }

    // Composite inputs.
    void Press(int x, int y, int button = 1, int holdMs = 60) {
        Move(x, y);
        Wait(40);
        Button(button, true);
        Wait(holdMs);
        Button(button, false);
    }
    void DoubleClick(int x, int y) {
        Move(x, y);
        Wait(40);
        Button(1, true);
        Wait(30);
        Button(1, false);
        Wait(80);
        Button(1, true);
        Wait(30);
        Button(1, false);
    }
    void Drag(int x0, int y0, int x1, int y1) {
        Move(x0, y0);
        Wait(50);
        Button(1, true);
        Wait(120);
        for (int i = 1; i <= 6; ++i) {
            Move(x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6);
            Wait(60);
        }
        Wait(150);
        Button(1, false);
    }
    // A key goes only where a window of the program has the keyboard: one
    // sent elsewhere is never answered. false: not sent.
    bool Tap(const std::string& sym, const std::string& modifier = {}) {
        if (!KeyboardHere()) {
            ++m_keysNotSent;
            LogInput("# no window of the program has the keyboard: " + sym + " not sent");
            return false;
        }
        if (!modifier.empty()) {
            Key(modifier, true);
        }
        Key(sym, true);
        Wait(40);
        Key(sym, false);
        if (!modifier.empty()) {
            Key(modifier, false);
        }
        return true;
    }
    void TypeKeys(const std::string& text) {
        for (char c : text) {
            if (c == ' ') {
                Tap("space");
            } else {
                Tap(std::string(1, c));
            }
            Wait(30);
        }
    }
    void Paste(const std::string& text) {
        Clip(text);
        Wait(60);
        Tap("a", "Control_L");
        Wait(60);
        Tap("v", "Control_L");
    }

    // ---- The program ------------------------------------------------------------
    void StartProgram(bool fresh);
    bool KeyboardHere();
    // What a press or key may make: an edit that takes records away (its
    // OK), or a quit.
    void NotePress(int button);
    void NoteKey(const std::string& sym);
    void NoteEditMade(const std::string& made, const std::string& how);
    // opensBox: the quit opens a box of its own after this step.
    void NoteQuitAsked(const std::string& how, bool opensBox = false);
    // An answer in a box: the power question's quitting answer asks for the
    // quit, its Cancel withdraws it, and the box the quit opens after it
    // keeps it going.
    void NoteAnswer(const Window& box, const Control* button, const std::string& how);
    bool QuitCameBefore();
    // A question it asks before its bar, answered once it has stood a
    // moment; dialogSince keeps when it was first seen. quitting: by its
    // first button, as the quit answers a box, else a seeded one.
    // true: such a question stands.
    bool AnswerBeforeBar(long& dialogSince, bool quitting);
    // This run's own inputs since its start, for a fault before its bar.
    std::string RunInputs() const;
    void RunLog(const std::string& what);
    // Now and then the owner has left a unit in a state the program meets
    // as it connects: the deck recording, or held in S.F Edit mode.
    void AtUnitsBeforeStart();
    void WaitReady();
    void Wait(long ms);  // watches the program meanwhile
    void Watch();
    void WatchExit();
    void WatchSanitizers();
    void WatchHang();
    void WatchQuit(long now);
    long StatusAgeMs() const;  // -1: no status file
    [[noreturn]] void Hang(const std::string& why);
    std::string WindowsShown() const;
    void EndProcesses();
    // The quit's fallback: SIGTERM to the simulator, which hands it on.
    void Terminate();
    void NoteReached();
    void QuitAsUser();
    void EndProgram();
    void CheckDatabases();
    pid_t ProgramPid() const;

    // ---- The random user -----------------------------------------------------------
    void Step();
    bool RunPrefix(const Prefix& p);
    bool CloseDialogs(bool windowsToo = true);
    // The scripted starts in a seeded order, each once before any again: a
    // round of a few dozen runs goes through every one.
    // The start least often through, then least often tried (one that
    // stopped comes again once the untried have had their turn), then one of
    // this instance's share; a seeded pick among equals.
    const Prefix& NextPrefix() {
        auto key = [this](const Prefix& p) {
            auto count = [&p](const std::map<std::string, int>& m) {
                const auto it = m.find(p.name);
                return it == m.end() ? 0 : it->second;
            };
            return std::make_tuple(count(m_prefixDone), count(m_prefixTried), p.mine ? 0 : 1);
        };
        std::vector<std::size_t> best;
        for (std::size_t i = 0; i < m_prefixes.size(); ++i) {
            if (best.empty() || key(m_prefixes[i]) < key(m_prefixes[best.front()])) {
                best = {i};
            } else if (key(m_prefixes[i]) == key(m_prefixes[best.front()])) {
                best.push_back(i);
            }
        }
        return m_prefixes[best[m_rng() % best.size()]];
    }
    bool RunPrefixStep(const PrefixStep& s);
    bool StepTimeLeft(long& left, long& last) const;
    bool AnswerPending() const { return m_answerAsked >= 0 && Ms() - m_answerAsked < kInputLost; }
    fs::path WindowListFile() const {
        if (!m_o.windows.empty()) {
            return m_o.windows;
        }
        return fs::path(m_o.prefixes).parent_path() / "soak_windows.txt";
    }
    void LoadPrefixes();
    void Replay();
    double Frac(std::uint64_t r) const { return static_cast<double>(r >> 11) * 0x1.0p-53; }
    void PointIn(const Rect& r, std::uint64_t u, bool spread, int& x, int& y) const;

    Options m_o;
    std::mt19937_64 m_rng;
    XInput m_x;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::ofstream m_inputs, m_soakLog, m_reachedLog;
    std::deque<std::string> m_recent;
    std::vector<Prefix> m_prefixes;
    pid_t m_sim = -1;
    int m_simIn = -1;
    bool m_running = false;
    bool m_ready = false;
    bool m_quitting = false;
    bool m_replaying = false;
    bool m_ending = false;    // the time is up: the program is being quit
    bool m_termSent = false;  // the quit needed SIGTERM
    std::string m_windowsAtTerm;
    long m_deadline = 0;
    Snapshot m_snap;
    Status m_status;
    long m_lastWatch = -1000;
    long m_lastSanCheck = 0;
    int m_px = 0, m_py = 0;
    std::uint64_t m_inputsSent = 0;
    long m_lastSent = 0;
    // The round trip: input sent at m_answerAsked, answered once the
    // probe's input count moves past m_inputAtAsk.
    long m_answerAsked = -1;
    unsigned long m_askedWindow = 0;  // the window the input went to
    std::uint64_t m_inputAtAsk = 0;
    long m_lastAnswered = 0;
    long m_ownWaitSince = -1;
    bool m_watched = false;  // this run's probe has written its status
    int m_slowAnswers = 0;
    long m_slowest = 0;
    std::string m_fault;
    std::map<std::string, int> m_reached;
    std::map<std::string, int> m_prefixDone;  // scripted starts tried: how often through
    std::map<std::string, int> m_prefixTried;
    std::set<std::string> m_reachedThisRun;
    std::vector<std::string> m_atUnitsThisRun;  // the simulator's console, this run
    std::vector<std::string> m_atUnitsLastRun;
    std::vector<std::string> m_madeThisRun;  // edits made that take records away
    std::string m_quitAsked;                 // this run: how a quit was last asked, if it was
    long m_quitAskedMs = 0;
    bool m_quitOpensBox = false;  // its last step opens a box of its own
    // It was a quitting answer of the power question, which the question
    // carries out (its buttons off) and ends in the quit.
    bool m_quitAnswered = false;
    // The windows shown when the quit took its last step: a box it opens
    // is one shown since.
    std::set<unsigned long> m_windowsAtQuit;
    std::map<unsigned long, long> m_firstSeen;  // each window shown: when it came up
    long m_runStartMs = 0;
    long m_firstStatusMs = -1;  // the slowest first status write since a start
    long m_beatWhileAsked = 0;  // the heartbeat's age at most, while an answer is owed
    long m_slowestBeat = 0;
    // The status file's age at most while an answer is owed: a stop of the
    // whole process (the heartbeat's thread stands still with it) shows here.
    long m_statusAgeWhileAsked = 0;
    long m_slowestStatusAge = 0;
    bool m_hasMd = false;  // the scenario has an MD deck A
    int m_keysNotSent = 0;
    fs::path m_runFolder;  // runs/run-N: this program run's own logs
    std::ofstream m_runLog, m_runReached;
    Records m_records;
    bool m_haveRecords = false;
    int m_runs = 0;
    long m_steps = 0;
    std::vector<std::pair<long, std::string>> m_pending;  // step, simulator command
    std::uintmax_t m_programLogSeen = 0;
    std::uintmax_t m_shownOffset = 0;  // how far the probe's shown windows are read
};

void Soak::Fault(const std::string& what) {
    if (!m_fault.empty()) {
        return;
    }
    m_fault = what;
    Note("FAULT: " + what);
    std::ostringstream s;
    s << "FAULT at " << Ms() / 1000 << " s: " << what << "\nthe last inputs:\n";
    for (const std::string& l : m_recent) {
        s << "  " << l << '\n';
    }
    m_soakLog << s.str() << std::flush;
    std::cerr << "tessaly-soak: " << s.str() << "replay: tools/soak --replay "
              << (m_o.runDir / "inputs.log").string() << " --scenario " << m_o.scenario << "\n";
    throw Stopped{};
}

void Soak::RunLog(const std::string& what) {
    if (m_runLog.is_open()) {
        m_runLog << Ms() << ' ' << what << std::endl;
    }
}

std::string Soak::RunInputs() const {
    // The last "start" of the recent inputs begins this run.
    auto from = m_recent.end();
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
        const std::size_t space = it->find(' ');
        if (space != std::string::npos && it->compare(space + 1, 5, "start") == 0) {
            from = it;
        }
    }
    std::string s;
    for (auto it = from == m_recent.end() ? m_recent.begin() : from; it != m_recent.end(); ++it) {
        s += "  " + *it + "\n";
    }
    return s.empty() ? "  (none)\n" : s;
}

bool Soak::KeyboardHere() {
    const unsigned long focus = m_x.FocusTop();
    if (focus == 0 || !m_snap.ok) {
        return false;
    }
    if (focus == XInput::kPointerRoot) {
        SyncPointer();
        return WindowAt(m_snap, m_px, m_py) != nullptr;
    }
    return std::any_of(m_snap.windows.begin(), m_snap.windows.end(),
                       [focus](const Window& w) { return w.xid == focus && !w.IsPassive(); });
}

void Soak::NoteEditMade(const std::string& made, const std::string& how) {
    if (made.empty()) {
        return;
    }
    m_madeThisRun.push_back(made);
    Note("an edit made: " + how + ": " + made);
    RunLog("an edit made: " + how + ": " + made);
}

void Soak::NoteQuitAsked(const std::string& how, bool opensBox) {
    m_quitAsked = how;
    m_quitAskedMs = Ms();
    m_quitOpensBox = opensBox;
    m_quitAnswered = false;
    RunLog("a quit asked: " + how);
}

void Soak::NoteAnswer(const Window& box, const Control* button, const std::string& how) {
    if (box.templateId == kPowerQuestion) {
        const long id = button ? button->id : -1;
        const std::string text = button ? button->text : std::string();
        if (id == kShutOffId || text == "Shut off power") {
            // A system that does not confirm its power-off is told in a box.
            NoteQuitAsked(how + " in the power question", true);
            m_quitAnswered = true;
        } else if (id == kQuitOnlyId || text == "Do not shut off power") {
            NoteQuitAsked(how + " in the power question");
            m_quitAnswered = true;
        } else if ((id == kStayId || text == "Cancel") && m_quitAnswered) {
            // Escape while the question switches the power off is too late.
            RunLog("the quit goes on: " + how + " in the power question, after " + m_quitAsked);
        } else if ((id == kStayId || text == "Cancel") && !m_quitAsked.empty()) {
            RunLog("the quit withdrawn: " + how + " in the power question, after " + m_quitAsked);
            m_quitAsked.clear();
        }
        return;
    }
    // The quit opens no other box than its power question and, after its
    // "Shut off power", the box on a power-off not confirmed, which comes
    // up after it and soon: a box that stood before, came up long after or
    // follows any other step is another's.
    const auto seen = m_firstSeen.find(box.xid);
    if (!m_quitAsked.empty() && m_quitOpensBox && seen != m_firstSeen.end() &&
        seen->second >= m_quitAskedMs && seen->second - m_quitAskedMs <= kQuitBoxMs) {
        m_quitAskedMs = Ms();
        m_quitOpensBox = false;
        RunLog("the quit goes on: " + how + " in " + box.Name() + ", which it opened");
    }
}

void Soak::NotePress(int button) {
    if (!m_snap.ok || button != 1 || !m_running) {
        return;
    }
    const Window* w = WindowAt(m_snap, m_px, m_py);
    if (w == nullptr || !w->enabled) {
        return;
    }
    NoteEditMade(EditMadeByPress(m_snap, m_px, m_py), "the OK of " + w->Name() + " pressed");
    for (const Control& c : w->controls) {
        if (!c.enabled || !c.rect.Holds(m_px, m_py)) {
            continue;
        }
        if (w->IsMenu() && c.text == "Quit") {
            NoteQuitAsked("Quit pressed in a menu");
        }
        if (w->IsMenu() || w->kind == "CMainFrame" || c.line != 'C' ||
            c.kind.find("Button") == std::string::npos) {
            continue;
        }
        if (c.text == "Quitting") {
            // The questions at its start (a deck recording, in S.F Edit mode).
            NoteQuitAsked("\"" + c.text + "\" pressed in " + w->Name());
        } else {
            NoteAnswer(*w, &c, "\"" + c.text + "\" pressed");
        }
    }
    if (w->kind == "CMainFrame") {
        if (const Control* close = FindControl(*w, {"part:0", "at:-19,5"});
            close && close->rect.Holds(m_px, m_py)) {
            NoteQuitAsked("the bar's close button pressed");
        }
    }
}

void Soak::NoteKey(const std::string& sym) {
    const Window* top = m_snap.ok && m_running ? m_snap.Top() : nullptr;
    if (top == nullptr) {
        return;
    }
    const bool enter = sym == "Return" || sym == "KP_Enter";
    if (top->IsMenu() && (enter || sym == "space")) {
        // The item the keys have reached is not reported: Quit may be it.
        for (const Control& c : top->controls) {
            if (c.text == "Quit" && c.enabled) {
                NoteQuitAsked(sym + " in a menu that holds Quit");
            }
        }
        return;
    }
    NoteEditMade(EditMadeByKey(m_snap, *top, sym), sym + " in " + top->Name());
    if (top->kind == "CMainFrame" || !(enter || sym == "space" || sym == "Escape")) {
        return;
    }
    // The button the key answers: Return the default one (the power
    // question's is its quit without switching off), Escape Cancel, space
    // the one that has the focus.
    const Control* focus = nullptr;
    for (const Control& c : top->controls) {
        focus = c.focus ? &c : focus;
    }
    Control answer;
    answer.id = enter ? kQuitOnlyId : sym == "Escape" ? kStayId : focus ? focus->id : -1;
    NoteAnswer(*top, &answer, sym);
}

bool Soak::QuitCameBefore() {
    // A press that asked for a quit which did not come counts as long as
    // the soak's own quit waits for one.
    if (!m_quitAsked.empty() && Ms() - m_quitAskedMs <= m_o.quitSeconds * 1000) {
        return true;
    }
    if (!m_quitAsked.empty()) {
        m_quitAsked = "no quit since " + m_quitAsked + " " +
                      std::to_string((Ms() - m_quitAskedMs) / 1000) + " s before";
    }
    if (m_quitting) {
        m_quitAsked = "the soak's quit";
        return true;
    }
    for (const std::string& c : m_atUnitsThisRun) {
        if (c == "off" || c == "unplug") {
            m_quitAsked = "\"" + c + "\" at the units";
            m_quitAskedMs = Ms();
            return true;
        }
    }
    return false;
}

// ---- Starting, watching and ending the program ------------------------------------

void Soak::StartProgram(bool fresh) {
    const fs::path probe = m_o.runDir / "probe";
    std::error_code ec;
    fs::remove(probe / "windows", ec);
    fs::remove(probe / "status", ec);
    fs::remove(probe / "shown", ec);
    m_shownOffset = 0;
    int pipeIn[2];
    if (pipe(pipeIn) != 0) {
        throw std::runtime_error("no pipe");
    }
    const std::string logPath = (m_o.runDir / "program.log").string();
    std::vector<std::string> args = {m_o.sim, "--usb", "--scenario", m_o.scenario};
    if (fresh) {
        args.push_back("--fresh");
    }
    args.push_back("--run");
    args.push_back(m_o.program);
    LogInput(std::string("start") + (fresh ? " fresh" : ""));
    Note("program run " + std::to_string(m_runs + 1) + " starts" + (fresh ? " (fresh)" : ""));
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeIn[0], STDIN_FILENO);
        close(pipeIn[0]);
        close(pipeIn[1]);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            close(log);
        }
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeIn[0]);
    m_sim = pid;
    m_simIn = pipeIn[1];
    fcntl(m_simIn, F_SETFD, FD_CLOEXEC);
    m_running = true;
    m_ready = false;
    m_quitting = false;
    m_termSent = false;
    m_windowsAtTerm.clear();
    ++m_runs;
    m_reachedThisRun.clear();
    m_madeThisRun.clear();
    m_quitAsked.clear();
    m_quitAnswered = false;
    m_firstSeen.clear();
    m_runStartMs = Ms();
    // Each program run's own list of what it reached (reached.log names a
    // window the first time in the soak only) and what became of it.
    m_runFolder = m_o.runDir / "runs" / ("run-" + std::to_string(m_runs));
    fs::create_directories(m_runFolder, ec);
    m_runLog.close();
    m_runReached.close();
    m_runLog.open(m_runFolder / "run.log", std::ios::trunc);
    m_runReached.open(m_runFolder / "reached.log", std::ios::trunc);
    RunLog(std::string("starts") + (fresh ? " fresh" : "") + ", pid " + std::to_string(pid) +
           " (the simulator)");
    // What was done at the units late in the last run the program may meet
    // only as it connects again.
    m_atUnitsLastRun = std::move(m_atUnitsThisRun);
    m_atUnitsThisRun.clear();
    m_answerAsked = -1;
    m_beatWhileAsked = 0;
    m_statusAgeWhileAsked = 0;
    m_lastAnswered = Ms();
    m_ownWaitSince = -1;
    // Watched from its probe's first status on: the last run's tells nothing.
    m_status = Status{};
    m_watched = false;
}

void Soak::AtUnitsBeforeStart() {
    // The simulator takes its console before the program's first request.
    const double u = Frac(m_rng());
    if (u < 0.15) {
        SimCommand("md A rec");
    } else if (u < 0.25) {
        SimCommand("md A sfedit on");
    }
}

bool Soak::AnswerBeforeBar(long& dialogSince, bool quitting) {
    // A question it asks before its bar (a deck found recording or in S.F
    // Edit mode, a unit that does not answer) waits for the user: one of
    // its buttons, once it has stood a moment.
    const Window* top = m_snap.ok && !m_snap.Find("CMainFrame") ? m_snap.Top() : nullptr;
    if (!top || top->kind == "CSplashWnd" || top->IsMenu()) {
        dialogSince = -1;
        return false;
    }
    if (dialogSince < 0) {
        dialogSince = Ms();
        return true;
    }
    if (Ms() - dialogSince <= 1500) {
        return true;
    }
    const std::vector<const Control*> buttons = top->Buttons();
    if (!buttons.empty()) {
        const Control* b = quitting ? buttons.front() : buttons[m_rng() % buttons.size()];
        Note("answers \"" + b->text + "\" before the bar" + (quitting ? " to quit" : ""));
        Press(b->rect.Cx(), b->rect.Cy());
    } else {
        Tap("Return");
    }
    dialogSince = -1;
    Wait(1000);
    return true;
}

void Soak::WaitReady() {
    // Under the sanitizers the program takes a while to show its bar.
    const long until = Ms() + 240000;
    long dialogSince = -1;
    while (Ms() < until) {
        Wait(250);
        if (AnswerBeforeBar(dialogSince, false)) {
            continue;
        }
        if (m_snap.ok && m_snap.Find("CMainFrame") != nullptr) {
            Wait(1500);  // its first paints and the first answers of the units
            m_ready = true;
            LogInput("ready");
            Note("the program is ready");
            return;
        }
    }
    Fault("the program showed no bar within 240 s");
}

pid_t Soak::ProgramPid() const {
    std::ifstream in("/proc/" + std::to_string(m_sim) + "/task/" + std::to_string(m_sim) +
                     "/children");
    pid_t pid = -1;
    in >> pid;
    return pid;
}

void Soak::Wait(long ms) {
    const long until = Ms() + ms;
    do {
        m_x.Pump();
        Watch();
        const long left = until - Ms();
        if (left > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20L)));
        }
    } while (Ms() < until);
}

void Soak::Watch() {
    if (!m_running) {
        return;
    }
    WatchExit();
    if (Ms() - m_lastWatch < 200) {
        return;
    }
    m_lastWatch = Ms();
    m_snap = ReadSnapshot(m_o.runDir / "probe" / "windows");
    const Status st = ReadStatus(m_o.runDir / "probe" / "status");
    if (st.ok) {
        m_status = st;
    }
    std::map<unsigned long, int> z = m_x.Stacking();
    for (Window& w : m_snap.windows) {
        auto it = z.find(w.xid);
        w.z = it == z.end() ? -1 : it->second;
    }
    std::stable_sort(m_snap.windows.begin(), m_snap.windows.end(),
                     [](const Window& a, const Window& b) { return a.z < b.z; });
    if (m_snap.ok) {
        std::map<unsigned long, long> seen;
        for (const Window& w : m_snap.windows) {
            const auto it = m_firstSeen.find(w.xid);
            seen[w.xid] = it == m_firstSeen.end() ? Ms() : it->second;
        }
        m_firstSeen = std::move(seen);
    }
    NoteReached();
    WatchSanitizers();
    WatchHang();
    if (!m_replaying && !m_ending && Ms() >= m_deadline) {
        throw TimeUp{};
    }
}

void Soak::WatchExit() {
    int status = 0;
    const pid_t w = waitpid(m_sim, &status, WNOHANG);
    if (w != m_sim) {
        return;
    }
    m_running = false;
    close(m_simIn);
    m_simIn = -1;
    LogInput("exit");
    LetGo();
    // A window shown just before the end is reached too.
    NoteReached();
    if (WIFEXITED(status)) {
        RunLog("ended with exit status " + std::to_string(WEXITSTATUS(status)) +
               (m_quitAsked.empty() ? "" : " after " + m_quitAsked));
    } else if (WIFSIGNALED(status)) {
        RunLog("ended on signal " + std::to_string(WTERMSIG(status)));
    }
    WatchSanitizers();
    if (m_termSent) {
        // However it ended, the user's quit did not get through.
        std::string how = "exit status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) {
            how = "signal " + std::to_string(WTERMSIG(status));
        }
        Fault("the quit needed SIGTERM (it then ended with " + how +
              "); the windows when it was sent:\n" + m_windowsAtTerm);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // It ends on its own only when asked: a quit, the system switched
        // off at the unit, the kit pulled out, or its power question.
        if (!QuitCameBefore()) {
            Fault(
                "the program ended cleanly (exit status 0) with no quit, off, unplug or power "
                "question before it" +
                (m_quitAsked.empty() ? std::string() : " (" + m_quitAsked + ")") +
                "; its own inputs since its start:\n" + RunInputs());
        }
        Note("the program quit cleanly (" + m_quitAsked + ")");
        throw Exited{};
    }
    std::ostringstream what;
    if (WIFEXITED(status)) {
        what << "the program ended with exit status " << WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        what << "the program ended on signal " << WTERMSIG(status);
    }
    Fault(what.str() + " (see " + (m_o.runDir / "program.log").string() + ")");
}

void Soak::WatchSanitizers() {
    if (Ms() - m_lastSanCheck < 1000 && m_running) {
        return;
    }
    m_lastSanCheck = Ms();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(m_o.runDir / "san", ec)) {
        if (e.is_regular_file() && e.file_size() > 0) {
            std::ifstream in(e.path());
            std::string first, line;
            for (int i = 0; i < 6 && std::getline(in, line); ++i) {
                first += "\n    " + line;
            }
            Fault("sanitizer report " + e.path().string() + ":" + first);
        }
    }
    // A report written to the program's standard error all the same.
    const fs::path log = m_o.runDir / "program.log";
    const std::uintmax_t size = fs::file_size(log, ec);
    if (!ec && size > m_programLogSeen) {
        std::ifstream in(log);
        in.seekg(static_cast<std::streamoff>(m_programLogSeen));
        for (std::string line; std::getline(in, line);) {
            if (line.find("runtime error:") != std::string::npos ||
                line.find("ERROR: AddressSanitizer") != std::string::npos ||
                line.find("ERROR: LeakSanitizer") != std::string::npos) {
                Fault("sanitizer report in program.log: " + line);
            }
        }
        m_programLogSeen = size;
    }
}

// No input taken for 60 s, while not inside a blocking wait of its own, is a
// hang, from the start-up on (as soon as its probe writes its status) as
// after the bar shows. Input is taken when the probe's count of input events
// moves on; the soak sends a pointer move into the topmost window when it
// has sent nothing for a while, so that there is always something to take
// (before the first window its loop running is enough). A wait of its own,
// blocking (its user-interface thread sleeps and its loop does not run) or
// pumping (it takes input all along, as a modal dialog with every button
// disabled does), is a hang once it outlasts the longest time-out the
// program gives its waits. A status not written for a minute is a process
// that stands still. While it quits it is watched too.
void Soak::WatchHang() {
    const long now = Ms();
    if (!m_status.ok) {
        // Watched from its start: a program (or simulator) that stands still
        // before its probe's first status write is a hang as at any time.
        if (now - m_runStartMs > kFirstStatusMs) {
            Hang("no status written in " + std::to_string((now - m_runStartMs) / 1000) +
                 " s since its start, before its bar showed" +
                 (ProgramPid() > 0 ? "" : " (the simulator has started no program)"));
        }
        return;
    }
    if (!m_watched) {
        m_watched = true;
        m_lastAnswered = now;
        m_firstStatusMs = std::max(m_firstStatusMs, now - m_runStartMs);
        RunLog("its probe's first status " + std::to_string(now - m_runStartMs) +
               " ms after its start");
    }
    // (A program that has ended writes none; the simulator's end is watched.)
    const long statusAgeMs = StatusAgeMs();
    if (statusAgeMs > kQuitStillMs && ProgramPid() > 0) {
        Hang(std::string(m_quitting ? "while it quits, its" : "its") +
             " status has not been written for " + std::to_string(statusAgeMs / 1000) + " s");
    }
    if (m_answerAsked >= 0) {
        m_beatWhileAsked = std::max(m_beatWhileAsked, m_status.beatAgeMs);
        m_statusAgeWhileAsked = std::max(m_statusAgeWhileAsked, statusAgeMs);
        // The window it went to has gone (a splash, a closing box) before
        // taking it: nothing will take it.
        const bool there =
            !m_snap.ok || std::any_of(m_snap.windows.begin(), m_snap.windows.end(),
                                      [this](const Window& w) { return w.xid == m_askedWindow; });
        if (!there && m_status.input <= m_inputAtAsk) {
            Note("an input to a window that went away before taking it: no answer owed");
            m_answerAsked = -1;
            m_beatWhileAsked = 0;
            m_statusAgeWhileAsked = 0;
        }
    }
    if (m_answerAsked >= 0 && m_status.input > m_inputAtAsk) {
        const long took = now - m_answerAsked;
        // The status file's age tells a stall of the whole process (its
        // writer stood still with it), the heartbeat's a stall of its loop,
        // from an input it had nothing to take for.
        if (took > 5000) {
            ++m_slowAnswers;
            Note("slow answer: " + std::to_string(took) + " ms, the status file's age at most " +
                 std::to_string(m_statusAgeWhileAsked) + " ms and the heartbeat's age at most " +
                 std::to_string(m_beatWhileAsked) + " ms meanwhile");
        }
        if (took > m_slowest) {
            m_slowest = took;
            m_slowestBeat = m_beatWhileAsked;
            m_slowestStatusAge = m_statusAgeWhileAsked;
        }
        m_answerAsked = -1;
        m_beatWhileAsked = 0;
        m_statusAgeWhileAsked = 0;
        m_lastAnswered = now;
    }
    constexpr long kWaitBound = kLongestProgramWaitMs + kProgramWaitSlackMs;
    if (m_status.ownWaitMs > kWaitBound) {
        Hang("inside a pumping wait of its own for " + std::to_string(m_status.ownWaitMs / 1000) +
             " s, longer than its longest time-out of " +
             std::to_string(kLongestProgramWaitMs / 1000) + " s");
    }
    if (m_status.deadModalMs > kWaitBound) {
        Hang("a modal dialog with every button disabled for " +
             std::to_string(m_status.deadModalMs / 1000) + " s:\n" + WindowsShown());
    }
    const bool ownWait =
        m_status.sleeping || (m_status.sleepAgeMs >= 0 && m_status.sleepAgeMs < 1500);
    // Its loop has not run since the wait began.
    if (ownWait && m_status.beatAgeMs > kWaitBound) {
        Hang("inside a blocking wait of its own for " + std::to_string(m_status.beatAgeMs / 1000) +
             " s, longer than its longest time-out of " +
             std::to_string(kLongestProgramWaitMs / 1000) + " s");
    }
    if (m_quitting) {
        WatchQuit(now);
        return;
    }
    const Window* top = m_snap.ok ? m_snap.Top() : nullptr;
    if (!top && m_status.beatAgeMs < 1000) {
        m_lastAnswered = now;  // nothing to take input yet, and its loop runs
    }
    // A replay sends only what its file holds (the round trips included).
    if (!m_replaying && top && m_answerAsked < 0 && now - m_lastSent > 8000) {
        SyncPointer();
        const bool inside = m_px >= top->rect.x && m_px < top->rect.x + top->rect.w &&
                            m_py >= top->rect.y && m_py < top->rect.y + top->rect.h;
        const int x =
            inside ? (m_px + 1 < top->rect.x + top->rect.w ? m_px + 1 : m_px - 1) : top->rect.Cx();
        Move(x, inside ? m_py : top->rect.Cy());
    }
    if (now - m_lastAnswered < 60000) {
        m_ownWaitSince = -1;
        return;
    }
    if (ownWait) {
        if (m_ownWaitSince < 0) {
            m_ownWaitSince = now;
            Note("no input taken for 60 s: inside a blocking wait of its own");
        }
        if (now - m_ownWaitSince < kWaitBound) {
            return;
        }
    }
    Hang("no input taken for " + std::to_string((now - m_lastAnswered) / 1000) + " s" +
         (ownWait ? ", inside waits of its own for " +
                        std::to_string((now - m_ownWaitSince) / 1000) + " s"
                  : "") +
         (m_ready ? "" : ", before its bar showed"));
}

long Soak::StatusAgeMs() const {
    std::error_code ec;
    const auto written = fs::last_write_time(m_o.runDir / "probe" / "status", ec);
    return ec ? -1
              : static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      fs::file_time_type::clock::now() - written)
                                      .count());
}

// While it quits: its heartbeat stood still for a minute outside a blocking
// wait of its own (a blocking wait is bounded as at any time).
void Soak::WatchQuit(long now) {
    if (ProgramPid() <= 0) {
        return;  // it has ended; the simulator's end is watched by the quit
    }
    const bool ownWait = m_status.sleeping;
    if (!ownWait) {
        m_ownWaitSince = -1;
    } else if (m_ownWaitSince < 0) {
        m_ownWaitSince = now;
    }
    if (m_status.ok && m_status.beatAgeMs > kQuitStillMs && !ownWait) {
        Hang("while it quits, its user-interface thread has not run its loop for " +
             std::to_string(m_status.beatAgeMs / 1000) + " s");
    }
}

// Its stack, for the report: ASan prints the stack of the thread that takes
// SIGABRT (handle_abort), so it goes to the user-interface thread, not to the
// process (which may hand it to any thread, a link worker's say).
void Soak::Hang(const std::string& why) {
    std::error_code ec;
    const auto written = fs::last_write_time(m_o.runDir / "probe" / "status", ec);
    const long statusAge = ec ? -1
                              : static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                                                      fs::file_time_type::clock::now() - written)
                                                      .count());
    std::string whose = "no program to take SIGABRT";
    if (const pid_t pid = ProgramPid(); pid > 0) {
        // The probe names the thread; the main thread is the one that runs
        // Qt's loop where it has not written yet.
        const pid_t tid = m_status.uiTid > 0 ? static_cast<pid_t>(m_status.uiTid) : pid;
        const bool sent = syscall(SYS_tgkill, pid, tid, SIGABRT) == 0;  // the program we started
        kill(pid, SIGCONT);  // a stopped one takes it too
        whose = sent ? "SIGABRT to its user-interface thread " + std::to_string(tid)
                     : "its user-interface thread " + std::to_string(tid) + " is gone";
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    Fault("hang: " + why + " (heartbeat age " + std::to_string(m_status.beatAgeMs) +
          " ms, status written " + std::to_string(statusAge) + " s ago; " + whose + ")" +
          (m_ready ? std::string() : "; its own inputs since its start:\n" + RunInputs()));
    throw Stopped{};  // Fault throws; this keeps the promise for the compiler
}

// The windows on the screen, as the probe last reported them, top first.
std::string Soak::WindowsShown() const {
    std::ostringstream s;
    for (auto it = m_snap.windows.rbegin(); it != m_snap.windows.rend(); ++it) {
        if (it->IsPassive()) {
            continue;
        }
        s << "    " << it->Name() << (it->enabled ? "" : " (disabled)") << " at " << it->rect.x
          << "," << it->rect.y << " " << it->rect.w << "x" << it->rect.h;
        std::string buttons;
        const Control* last = nullptr;
        for (const Control& c : it->controls) {
            // A button of ours is reported with the Qt button inside it.
            const bool inner = last && last->text == c.text && last->rect.x == c.rect.x &&
                               last->rect.y == c.rect.y;
            if (c.line == 'C' && c.kind.find("Button") != std::string::npos && !c.text.empty() &&
                !inner) {
                buttons += " \"" + c.text + "\"" + (c.enabled ? "" : "(off)");
            }
            last = &c;
        }
        s << (buttons.empty() ? "" : ", buttons" + buttons) << "\n";
    }
    const std::string text = s.str();
    return text.empty() ? "    (no window)\n" : text;
}

void Soak::NoteReached() {
    auto note = [this](const Window& w) {
        if (w.IsPassive()) {
            return;
        }
        std::vector<std::string> names = ViewNames(w);
        names.insert(names.begin(), w.Name());
        for (const std::string& name : names) {
            if (m_reachedThisRun.insert(name).second && m_runReached.is_open()) {
                m_runReached << Ms() << ' ' << name << std::endl;
            }
            if (m_reached[name]++ == 0) {
                m_reachedLog << Ms() << ' ' << name << std::endl;
                Note("reached " + name);
            }
        }
    };
    for (const Window& w : ReadShown(m_o.runDir / "probe" / "shown", m_shownOffset)) {
        note(w);
    }
    if (m_snap.ok) {
        for (const Window& w : m_snap.windows) {
            note(w);
        }
    }
}

// The bar's right-click menu, Quit, and whatever box it asks. The menu does
// not open while the bar is busy or its transport lock holds (up to 50 s):
// after a while the bar's x button quits instead.
void Soak::QuitAsUser() {
    Note("quits as a user does");
    // A press or key the time's end cut short is let go first.
    LetGo();
    const long deadline = Ms() + m_o.quitSeconds * 1000;
    long asked = -1;
    int attempts = 0;
    int escapes = 0;  // in a row, at the same dialog or box
    long dialogSince = -1;
    while (m_running && Ms() < deadline) {
        const Window* found = m_snap.Find("CMainFrame");
        const Window* top = m_snap.Top();
        if (!found || !top) {
            // Before its bar (the time may be up there): a question it asks
            // there is answered as at its start, by its first button.
            AnswerBeforeBar(dialogSince, true);
            Wait(500);
            continue;
        }
        const Window bar = *found;
        const bool menu = top->IsMenu();
        // Qt's own boxes block the bar without disabling it.
        const bool qtModal = top->kind == "QMessageBox" || top->kind == "QFileDialog";
        const bool box =
            !menu && top->kind != "CMainFrame" && (!bar.enabled || asked >= 0 || qtModal);
        if (box && asked >= 0) {
            // A box it asks on the way out gets its first answer.
            const std::vector<const Control*> buttons = top->Buttons();
            if (!buttons.empty()) {
                Press(buttons.front()->rect.Cx(), buttons.front()->rect.Cy());
            } else {
                Tap("Return");
            }
            Wait(800);
            continue;
        }
        if (asked >= 0 && Ms() - asked < 30000) {
            Wait(500);
            continue;
        }
        if (menu || box) {
            // A menu, modal dialog or box over it first: Escape, and if that
            // goes nowhere (with no window manager a dialog may never get
            // the keyboard), its Cancel or Close button, else its others.
            ++escapes;
            const Control* button = nullptr;
            if (!menu && escapes > 2) {
                button = WayOut(*top, escapes - 3);
            }
            if (button) {
                Press(button->rect.Cx(), button->rect.Cy());
            } else if (!Tap("Escape") && menu) {
                // No keyboard: a press outside a menu closes it.
                Press(m_x.ScreenWidth() - 1, m_x.ScreenHeight() - 1);
            }
            Wait(700);
            continue;
        }
        escapes = 0;
        ++attempts;
        if (attempts > 12) {
            Note("the bar's menu did not open: its x button");
            if (const Control* close = FindControl(bar, {"part:0", "at:-19,5"})) {
                Press(close->rect.Cx(), close->rect.Cy());
                asked = Ms();
                m_quitting = true;
            }
            Wait(1500);
            continue;
        }
        // A point of the bar that no window of the program covers (dialogs
        // that are not centred open at the screen's top left).
        int mx = bar.rect.x + kBarMenuX;
        for (int x = mx; x < bar.rect.x + bar.rect.w - 60; x += 40) {
            bool covered = false;
            for (const Window& w : m_snap.windows) {
                covered = covered || (w.kind != "CMainFrame" && !w.IsPassive() && x >= w.rect.x &&
                                      x < w.rect.x + w.rect.w && kBarMenuY >= w.rect.y &&
                                      kBarMenuY < w.rect.y + w.rect.h);
            }
            if (!covered) {
                mx = x;
                break;
            }
        }
        Press(mx, bar.rect.y + kBarMenuY, 3);
        const long until = Ms() + 4000;
        while (Ms() < until && asked < 0) {
            Wait(200);
            const Window* popup = m_snap.Top();
            if (!popup || !popup->IsMenu()) {
                continue;
            }
            std::string items;
            for (const Control& c : popup->controls) {
                items += " \"" + c.text + "\"";
                if (c.text == "Quit" && c.enabled) {
                    Note("presses Quit");
                    m_quitting = true;
                    asked = Ms();
                    Press(c.rect.Cx(), c.rect.Cy());
                    break;
                }
            }
            if (asked < 0) {
                Note("a menu without Quit:" + items);
            }
            break;
        }
        if (asked < 0) {
            Wait(4000);
        }
    }
    if (m_running) {
        Note("no clean quit from the bar within " + std::to_string(m_o.quitSeconds) +
             " s: SIGTERM to the simulator");
        Terminate();
        Wait(60000);
        Hang("it did not quit within 60 s of SIGTERM; the windows when it was sent:\n" +
             m_windowsAtTerm);
    }
}

void Soak::Terminate() {
    m_windowsAtTerm = WindowsShown();
    m_termSent = true;
    m_quitting = true;
    LogInput("term");
    Note("SIGTERM to the simulator; the windows then:\n" + m_windowsAtTerm);
    kill(m_sim, SIGTERM);  // the simulator we started, by its id
}

// The simulator ends the program it started on SIGTERM; neither is waited
// for without end: after a while both get SIGKILL, by their ids.
void Soak::EndProcesses() {
    if (!m_running) {
        return;
    }
    auto ended = [this](long ms) {
        for (long waited = 0; waited <= ms; waited += 100) {
            if (waitpid(m_sim, nullptr, WNOHANG) == m_sim) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    const pid_t program = ProgramPid();
    kill(m_sim, SIGTERM);  // the simulator we started, by its id
    if (!ended(10000)) {
        Note("the simulator did not end within 10 s of SIGTERM: SIGKILL to it and the program");
        if (program > 0) {
            kill(program, SIGKILL);  // the program it started, by its id
        }
        kill(m_sim, SIGKILL);
        if (!ended(10000)) {
            Note("the simulator did not end on SIGKILL either");
        }
    }
    m_running = false;
}

void Soak::CheckDatabases() {
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    const char* home = std::getenv("TESSALY_HOME");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(m_o.check.c_str(), m_o.check.c_str(), home ? home : ".", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::string> damaged;
    Records now = ParseCheck(text, damaged);
    Note("the databases and station files hold " + std::to_string(now.size()) + " records");
    // What the first run left is judged by what it holds alone.
    Judgement j = m_haveRecords ? Judgement{} : JudgeStored(now);
    for (const std::string& n : j.notes) {
        Note(n);
    }
    if (m_haveRecords) {
        RunTrace run{m_reachedThisRun, m_atUnitsLastRun, m_madeThisRun};
        run.atUnits.insert(run.atUnits.end(), m_atUnitsThisRun.begin(), m_atUnitsThisRun.end());
        j = JudgeRecords(m_records, now, run);
        for (const std::string& n : j.notes) {
            Note(n);
            RunLog(n);
        }
        for (const std::string& f : j.faults) {
            RunLog("fault in the records: " + f);
        }
        Note("since the last run: " + std::to_string(j.gone) + " records gone, " +
             std::to_string(j.changed) + " changed, " + std::to_string(j.added) + " new, " +
             std::to_string(j.foundAgain) + " MD discs found again under a new key");
    }
    // Every fault it found, not the first alone: a lost track also changes
    // its disc's record.
    if (const std::string faults = TellFaults(damaged, j); !faults.empty()) {
        Fault(faults);
    }
    m_records = std::move(now);
    m_haveRecords = true;
}

// ---- The random user ------------------------------------------------------------------

void Soak::PointIn(const Rect& r, std::uint64_t u, bool spread, int& x, int& y) const {
    const double fx = Frac(u);
    const double fy = Frac(u * 0x9E3779B97F4A7C15ull + 1);
    if (spread) {
        x = r.x + 2 + static_cast<int>(fx * std::max(1, r.w - 4));
        y = r.y + 2 + static_cast<int>(fy * std::max(1, r.h - 4));
    } else {
        x = r.x + r.w / 2 + static_cast<int>((fx - 0.5) * r.w * 0.4);
        y = r.y + r.h / 2 + static_cast<int>((fy - 0.5) * r.h * 0.4);
    }
}

void Soak::Step() {
    ++m_steps;
    std::array<std::uint64_t, 8> r;
    for (auto& v : r) {
        v = m_rng();
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->first <= m_steps) {
            SimCommand(it->second);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    const long pause = 150 + static_cast<long>(r[7] % 700);
    const double kind = Frac(r[2]);
    if (kind < 0.0015) {
        QuitAsUser();
        Wait(120000);
        Fault("the program did not end after its Quit");
    }
    // Scripted starts come four times as often while one of this instance's share
    // has not gone through.
    const bool owed = std::any_of(m_prefixes.begin(), m_prefixes.end(), [this](const Prefix& p) {
        const auto done = m_prefixDone.find(p.name);
        return p.mine && (done == m_prefixDone.end() || done->second == 0);
    });
    if (kind < (owed ? 0.02 : 0.006) && !m_prefixes.empty()) {
        for (int i = 0; i < 3; ++i) {
            Tap("Escape");
            Wait(300);
        }
        RunPrefix(NextPrefix());
        return;
    }
    if (kind < 0.035) {
        const bool pcCd = m_o.scenario.find("pc-cd") != std::string::npos;
        std::vector<std::string> commands = {
            "md A rec",
            "md A stop",
            "md A disc " + std::to_string(1 + r[4] % 5),
            "md A edit title Soak " + std::to_string(r[4] % 100),
            "md A edit erase " + std::to_string(1 + r[4] % 4),
            "md A edit divide 1 " + std::to_string(5 + r[4] % 60),
            "md A edit combine 1",
            "md A edit move 1 2",
            "silent B0 " + std::to_string(3 + r[4] % 20),
            "silent " + std::string(pcCd ? "B0 " : "90 ") + std::to_string(3 + r[4] % 15),
            "refuse B0 " + std::string(r[4] % 2 ? "0F" : "40"),
            "unplug",
            "md A disc " + std::to_string(1 + r[4] % 5) + " play"};
        if (m_hasMd) {
            // The loaded disc exchanged in its slot: the same disc read in
            // anew, or the one last ejected from a slot.
            commands.push_back("md A exchange" + (r[4] % 3 == 0
                                                      ? std::string()
                                                      : " " + std::to_string(1 + r[4] % 5)));
        }
        if (!pcCd) {
            // A station stored at the tuner (the PC's file then differs), and
            // the changer's fault in a synchronised dub.
            commands.push_back("tuner preset 0 " + std::to_string(1 + r[4] % 5) + " " +
                               std::to_string(8750 + 10 * static_cast<int>(r[4] % 200)));
            commands.push_back("report 98 CD 00 01 00 00 10 01");
            commands.push_back("cd tray " + std::to_string(1 + r[4] % 5));
            commands.push_back("refuse 90 " + std::string(r[4] % 2 ? "20" : "0F"));
            commands.push_back("silent C0 " + std::to_string(3 + r[4] % 10));
        }
        const std::string c = commands[r[5] % commands.size()];
        SimCommand(c);
        if (c.rfind("refuse", 0) == 0) {
            m_pending.emplace_back(m_steps + 20 + static_cast<long>(r[6] % 40),
                                   "clear " + Words(c)[1]);
        }
        Wait(pause);
        return;
    }
    if (!m_snap.ok) {
        Wait(300);
        return;
    }
    std::vector<const Window*> windows;
    for (const Window& w : m_snap.windows) {
        if (!w.IsPassive()) {
            windows.push_back(&w);
        }
    }
    const Window* top = m_snap.Top();
    if (!top || windows.empty()) {
        Wait(300);
        return;
    }
    const Window* win = top->IsMenu() || Frac(r[0]) < 0.6 ? top : windows[r[1] % windows.size()];
    std::vector<const Control*> targets, edits, lists;
    for (const Control& c : win->controls) {
        if (!c.enabled || c.rect.Empty() || c.kind == "CStaticCtrl") {
            continue;
        }
        targets.push_back(&c);
        if (IsEditKind(c.kind)) {
            edits.push_back(&c);
        }
        if (IsListKind(c.kind)) {
            lists.push_back(&c);
        }
    }
    const Control* target = targets.empty() ? nullptr : targets[r[3] % targets.size()];
    int x = 0, y = 0;
    const Rect area = target ? target->rect : win->rect;
    PointIn(area, r[4], !target || IsListKind(target->kind), x, y);
    const double act = Frac(r[5]);
    if (act < 0.32) {
        Press(x, y);
    } else if (act < 0.40) {
        DoubleClick(x, y);
    } else if (act < 0.44) {
        Press(x, y, 1, 600 + static_cast<int>(r[6] % 2400));
    } else if (act < 0.48) {
        Press(x, y, 3);
    } else if (act < 0.58) {
        // From a list's row to a panel or another row.
        const Control* from = !lists.empty() ? lists[r[6] % lists.size()] : target;
        int fx = x, fy = y;
        if (from) {
            PointIn(from->rect, r[6], true, fx, fy);
        }
        const Window* other = windows[(r[6] >> 8) % windows.size()];
        int tx = 0, ty = 0;
        if (!other->controls.empty()) {
            const Control& to = other->controls[(r[6] >> 16) % other->controls.size()];
            PointIn(to.rect, r[6] >> 4, true, tx, ty);
        } else {
            PointIn(other->rect, r[6] >> 4, true, tx, ty);
        }
        Drag(fx, fy, tx, ty);
    } else if (act < 0.74) {
        const std::string& k = kKeys[r[6] % kKeys.size()];
        const int mod = static_cast<int>((r[6] >> 8) % 10);
        Tap(k, mod == 0 ? "Shift_L" : mod == 1 ? "Control_L" : "");
    } else if (act < 0.86) {
        const Control* field = nullptr;
        for (const Control* e : edits) {
            if (e->focus) {
                field = e;
            }
        }
        if (!field && !edits.empty()) {
            field = edits[r[6] % edits.size()];
            Press(field->rect.Cx(), field->rect.Cy());
            Wait(150);
        }
        if ((r[6] >> 8) % 3 == 0) {
            TypeKeys(kTypedTexts[(r[6] >> 12) % kTypedTexts.size()]);
        } else {
            Paste(kClipTexts[(r[6] >> 12) % kClipTexts.size()]);
        }
        if ((r[6] >> 20) % 3 == 0) {
            Wait(100);
            Tap((r[6] >> 24) % 2 ? "Return" : "Tab");
        }
    } else {
        // Anywhere in the window.
        PointIn(win->rect, r[6], true, x, y);
        Press(x, y, (r[6] >> 8) % 8 == 0 ? 3 : 1);
    }
    Wait(pause);
}

void Soak::LoadPrefixes() {
    if (m_o.prefixes.empty()) {
        return;
    }
    std::ifstream in(m_o.prefixes);
    Prefix* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        if (w[0] == "prefix" && w.size() >= 2) {
            m_prefixes.push_back({w[1], w.size() > 2 ? w[2] : "", {}});
            current = &m_prefixes.back();
        } else if (current) {
            PrefixStep s{w[0], {w.begin() + 1, w.end()}};
            if (s.verb == "type" || s.verb == "paste") {
                const std::size_t at = line.find(s.verb) + s.verb.size() + 1;
                s.args = {at < line.size() ? line.substr(at) : ""};
            }
            current->steps.push_back(std::move(s));
        }
    }
    auto runs = [](const Prefix& p, const std::string& scenario) {
        return p.scenario.empty() || scenario.find(p.scenario) != std::string::npos;
    };
    // Shared out in the file's order, each to the instance that can run it
    // and has the fewest so far: every instance works this out alike.
    if (m_o.share < m_o.round.size()) {
        std::vector<int> given(m_o.round.size(), 0);
        for (Prefix& p : m_prefixes) {
            std::size_t to = m_o.round.size();
            for (std::size_t i = 0; i < m_o.round.size(); ++i) {
                if (runs(p, m_o.round[i]) && (to == m_o.round.size() || given[i] < given[to])) {
                    to = i;
                }
            }
            if (to < m_o.round.size()) {
                ++given[to];
            }
            p.mine = to == m_o.share;
        }
    }
    // Only those of this scenario.
    std::erase_if(m_prefixes, [this, &runs](const Prefix& p) { return !runs(p, m_o.scenario); });
}

// A step's time runs only while the program takes input: a program busy
// with the units (under load, for half a minute at its start) does not use
// up a scripted start's patience. An input still not taken after
// kInputLost is taken for lost, and the time runs again.
bool Soak::StepTimeLeft(long& left, long& last) const {
    const long now = Ms();
    if (!AnswerPending()) {
        left -= now - last;
    }
    last = now;
    return left > 0;
}

bool Soak::RunPrefixStep(const PrefixStep& s) {
    if (s.verb == "try" && !s.args.empty()) {
        // A step the start goes on without: its control may not be there
        // in every scenario or state.
        RunPrefixStep({s.args[0], {s.args.begin() + 1, s.args.end()}});
        return true;
    }
    long left = s.verb == "wait" && s.args.size() > 1 ? std::stol(s.args[1]) * 1000 : 10000;
    long last = Ms();
    if (s.verb == "sleep") {
        Wait(s.args.empty() ? 500 : std::stol(s.args[0]));
        return true;
    }
    if (s.verb == "key") {
        // Once a window of the program has the keyboard.
        for (int i = 0; i < 40 && !KeyboardHere(); ++i) {
            Wait(250);
        }
        return Tap(s.args.at(0), s.args.size() > 1 ? s.args[1] : "");
    }
    if (s.verb == "type") {
        TypeKeys(s.args.at(0));
        return true;
    }
    if (s.verb == "paste") {
        Paste(s.args.at(0));
        return true;
    }
    if (s.verb == "close" || s.verb == "dismiss") {
        CloseDialogs(s.verb == "close");
        return true;
    }
    if (s.verb == "snap") {
        // What the probe saw, kept for whoever writes the prefixes.
        std::error_code ec;
        fs::copy_file(m_o.runDir / "probe" / "windows",
                      m_o.runDir / ("snap-" + (s.args.empty() ? std::string("x") : s.args[0])),
                      fs::copy_options::overwrite_existing, ec);
        return true;
    }
    if (s.verb == "toolrow") {
        // The bar's tool row shown, through its switch, unless it shows.
        for (int i = 0; i < 20 && !m_snap.Find("CMainFrame"); ++i) {
            Wait(250);
        }
        const Window* bar = m_snap.Find("CMainFrame");
        if (!bar) {
            return false;
        }
        // The bar may be busy with the units' first answers: pressed again,
        // once it has taken the last press, until the row shows.
        left = 20000;
        long pressed = -1;
        while (StepTimeLeft(left, last)) {
            const Window* now = m_snap.Find("CMainFrame");
            if (!now) {
                return false;
            }
            if (now->rect.h >= kBarWithToolRow) {
                return true;
            }
            if (!AnswerPending() && (pressed < 0 || Ms() - pressed > 5000)) {
                const Control* sw = FindControl(*now, {"part:0", "at:-50,4"});
                if (!sw) {
                    return false;
                }
                Press(sw->rect.Cx(), sw->rect.Cy());
                pressed = Ms();
            }
            Wait(250);
        }
        return false;
    }
    if (s.verb == "sim") {
        std::string line;
        for (const std::string& a : s.args) {
            line += (line.empty() ? "" : " ") + a;
        }
        SimCommand(line);
        return true;
    }
    while (StepTimeLeft(left, last)) {
        Wait(250);
        if (s.args.empty()) {
            return false;
        }
        std::string pattern = s.args[0];  // "_" stands for a space
        std::replace(pattern.begin(), pattern.end(), '_', ' ');
        const Window* w = m_snap.Find(pattern);
        if (s.verb == "wait") {
            // A window by its class or caption, or the Sub Window by the view
            // it shows ("view File Media").
            const bool view = std::any_of(
                m_snap.windows.begin(), m_snap.windows.end(), [&pattern](const Window& v) {
                    const std::vector<std::string> names = ViewNames(v);
                    return std::any_of(
                        names.begin(), names.end(),
                        [&pattern](const std::string& n) { return Matches(n, pattern); });
                });
            if (w || view) {
                return true;
            }
            continue;
        }
        if (s.verb == "menuitem") {
            // The Nth item of the open menu.
            const Window* top = m_snap.Top();
            const std::size_t n = std::stoul(s.args[0]);
            if (top && top->IsMenu() && n < top->controls.size()) {
                const Rect r = top->controls[n].rect;
                Press(r.Cx(), r.Cy());
                return true;
            }
            continue;
        }
        if (s.verb == "menu") {
            const Window* top = m_snap.Top();
            if (top && top->IsMenu()) {
                for (const Control& c : top->controls) {
                    if (c.enabled && Matches(c.text, s.args[0])) {
                        Press(c.rect.Cx(), c.rect.Cy());
                        return true;
                    }
                }
            }
            continue;
        }
        if (!w) {
            continue;
        }
        std::vector<std::string> words(s.args.begin() + 1, s.args.end());
        const bool picks = std::any_of(words.begin(), words.end(), [](const std::string& a) {
            return a.rfind("point:", 0) != 0 && a.rfind("row:", 0) != 0 && a.rfind("col:", 0) != 0;
        });
        if (!picks) {
            words.clear();
        }
        const Control* c = words.empty() ? nullptr : FindControl(*w, words);
        Rect r = c ? c->rect : w->rect;
        if (!words.empty() && !c) {
            continue;
        }
        int row = -1;
        int col = -1;
        for (const std::string& a : s.args) {
            if (a.rfind("row:", 0) == 0) {
                row = std::stoi(a.substr(4));
            } else if (a.rfind("col:", 0) == 0) {
                col = std::stoi(a.substr(4));
            }
        }
        int x = r.Cx(), y = r.Cy();
        if (row >= 0) {
            y = std::min(r.y + r.h - 2, r.y + 8 + row * 16);
            x = r.x + (col >= 0 ? std::min(col, r.w - 1) : std::min(r.w / 3, 60));
        }
        for (const std::string& a : s.args) {
            if (a.rfind("point:", 0) == 0) {
                // x,y in it; a negative x counts from the right
                const std::size_t comma = a.find(',');
                const int px = std::stoi(a.substr(6, comma - 6));
                x = r.x + (px < 0 ? r.w + px : px);
                y = r.y + std::stoi(a.substr(comma + 1));
            }
        }
        if (s.verb == "click") {
            Press(x, y);
        } else if (s.verb == "dclick") {
            DoubleClick(x, y);
        } else if (s.verb == "rclick") {
            Press(x, y, 3);
        } else if (s.verb == "hold") {
            Press(x, y, 1, 1500);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// What earlier input left open is closed before a scripted start, so that
// it starts from the bar alone: a menu, dialog or box by its Cancel or Close
// button (or its drawn close button), else Escape (a box with none of them
// gets its first button once Escape has not closed it); then (unless only
// the dialogs) the Sub Window, the Recording Window and the Timer Window by
// their close buttons. Its time runs only while the program takes input,
// and it is done once nothing has come up for a second: a box a busy
// program shows late is closed too.
bool Soak::CloseDialogs(bool windowsToo) {
    auto isDialog = [](const Window& w) {
        return !w.IsPassive() && (w.IsMenu() || w.templateId != 0 || w.kind == "QMessageBox" ||
                                  w.kind == "QFileDialog");
    };
    auto closeButton = [this](const Window& w) -> const Control* {
        if (w.kind == "CDiscWinBase") {
            return FindControl(w, {"part:0", "at:-30,7"});
        }
        if (w.kind == "CTimerWin") {
            return FindControl(w, {"part:0", "at:-24,9"});
        }
        return nullptr;
    };
    long left = 20000;
    long lastMs = Ms();
    long clearSince = -1;
    unsigned long last = 0;
    int tries = 0;
    while (StepTimeLeft(left, lastMs)) {
        Wait(300);
        if (!m_snap.ok) {
            continue;
        }
        const Window* dialog = nullptr;
        const Window* window = nullptr;
        const Control* close = nullptr;
        for (auto it = m_snap.windows.rbegin(); it != m_snap.windows.rend() && !dialog; ++it) {
            if (isDialog(*it)) {
                dialog = &*it;
            } else if (windowsToo && !window && it->enabled &&
                       (close = closeButton(*it)) != nullptr) {
                window = &*it;
            }
        }
        if (!dialog && !window) {
            if (AnswerPending()) {
                clearSince = -1;
            } else if (clearSince < 0) {
                clearSince = Ms();
            } else if (Ms() - clearSince >= 1000) {
                return true;
            }
            continue;
        }
        clearSince = -1;
        if (AnswerPending()) {
            continue;  // the last input not taken yet: it may close it
        }
        if (!dialog) {
            Note("closes " + window->Name() + " before a scripted start");
            Press(close->rect.Cx(), close->rect.Cy());
            Wait(800);
            continue;
        }
        tries = dialog->xid == last ? tries + 1 : 0;
        last = dialog->xid;
        const std::vector<const Control*> buttons = dialog->Buttons();
        const Control* button = nullptr;
        for (const Control* b : buttons) {
            button = !button && b->id == kCancelId ? b : button;
        }
        for (const char* name : {"Cancel", "Close", "No", "OK"}) {
            for (const Control* b : buttons) {
                button = !button && b->text == name ? b : button;
            }
        }
        // A skinned dialog's drawn close button at its top right.
        for (const Control& c : dialog->controls) {
            const int x = c.rect.x - dialog->rect.x, y = c.rect.y - dialog->rect.y;
            button = !button && c.line == 'P' && c.enabled && !c.rect.Empty() && c.rect.w <= 16 &&
                             x >= dialog->rect.w - 40 && y <= 12
                         ? &c
                         : button;
        }
        if (!button && tries >= 2 && !dialog->IsMenu() && !buttons.empty()) {
            button = buttons.front();
        }
        Note("closes " + dialog->Name() + " before a scripted start");
        if (button) {
            Press(button->rect.Cx(), button->rect.Cy());
        } else {
            Tap("Escape");
        }
        Wait(500);
    }
    Note("a window stayed open before a scripted start:\n" + WindowsShown());
    return false;
}

bool Soak::RunPrefix(const Prefix& p) {
    Note("prefix " + p.name);
    LogInput("# prefix " + p.name);
    ++m_prefixTried[p.name];
    // A unit the random input made refuse or fall silent answers again, so
    // that the start finds the units as its steps expect them.
    m_pending.clear();
    for (const char* address : {"B0", "B1", "90", "C0"}) {
        SimCommand(std::string("clear ") + address);
    }
    CloseDialogs();
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
        if (!RunPrefixStep(p.steps[i])) {
            Note("prefix " + p.name + " stopped at its step " + std::to_string(i + 1) + " (" +
                 p.steps[i].verb + "); the windows then:\n" + WindowsShown());
            // The probe's whole picture (every control, enabled or not), kept
            // for whoever mends the start.
            std::error_code ec;
            fs::copy_file(m_o.runDir / "probe" / "windows",
                          m_o.runDir / ("stopped-" + p.name + "-" + std::to_string(Ms())),
                          fs::copy_options::overwrite_existing, ec);
            m_prefixDone[p.name] += 0;
            return false;
        }
        Wait(300);
    }
    // Through only once the window it opens has shown: a start that waits
    // for none tells nothing of where its presses went.
    if (std::none_of(p.steps.begin(), p.steps.end(),
                     [](const PrefixStep& s) { return s.verb == "wait"; })) {
        Note("prefix " + p.name + " waits for no window: not counted through");
        m_prefixDone[p.name] += 0;
        return false;
    }
    Note("prefix " + p.name + " done");
    ++m_prefixDone[p.name];
    return true;
}

void Soak::EndProgram() {
    m_ending = true;
    if (m_running) {
        QuitAsUser();
    }
}

// ---- Replay ------------------------------------------------------------------------------

void Soak::Replay() {
    std::ifstream in(m_o.replay);
    if (!in) {
        throw std::runtime_error("cannot read " + m_o.replay);
    }
    long lastT = 0;
    long lastMs = Ms();
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = Words(line);
        if (w.size() < 2 || w[0][0] == '#') {
            continue;
        }
        const long t = std::stol(w[0]);
        const std::string& verb = w[1];
        if (verb == "#") {
            continue;
        }
        if (verb == "start") {
            if (m_running) {
                const long until = Ms() + 120000;
                while (m_running && Ms() < until) {
                    try {
                        Wait(200);
                    } catch (const Exited&) {
                    }
                }
            }
            StartProgram(w.size() > 2 && w[2] == "fresh");
        } else if (verb == "ready") {
            WaitReady();
        } else if (verb == "exit") {
            const long until = Ms() + 120000;
            while (m_running && Ms() < until) {
                try {
                    Wait(200);
                } catch (const Exited&) {
                    CheckDatabases();
                }
            }
        } else {
            const long wait = (t - lastT) - (Ms() - lastMs);
            if (wait > 0) {
                try {
                    Wait(wait);
                } catch (const Exited&) {
                    CheckDatabases();
                }
            }
            if (verb == "move" && w.size() >= 4) {
                Move(std::stoi(w[2]), std::stoi(w[3]));
            } else if ((verb == "down" || verb == "up") && w.size() >= 3) {
                Button(std::stoi(w[2]), verb == "down");
            } else if ((verb == "keydown" || verb == "keyup") && w.size() >= 3) {
                Key(w[2], verb == "keydown");
            } else if (verb == "clip" && w.size() >= 3) {
                Clip(FromHex(w[2]));
            } else if (verb == "sim") {
                SimCommand(line.substr(line.find(" sim ") + 5));
            } else if (verb == "term" && m_running) {
                Terminate();
            }
        }
        lastT = t;
        lastMs = Ms();
    }
    Note("the replay is through");
    try {
        Wait(10000);
        EndProgram();
    } catch (const Exited&) {
        CheckDatabases();
    }
}

int Soak::Run() {
    std::error_code ec;
    fs::create_directories(m_o.runDir / "san", ec);
    fs::create_directories(m_o.runDir / "probe", ec);
    m_inputs.open(m_o.runDir / "inputs.log", std::ios::trunc);
    m_soakLog.open(m_o.runDir / "soak.log", std::ios::trunc);
    m_reachedLog.open(m_o.runDir / "reached.log", std::ios::trunc);
    if (!m_x.Open(m_o.display)) {
        std::cerr << "tessaly-soak: no X display with XTEST at " << m_o.display << "\n";
        return 2;
    }
    m_inputs << "# tessaly-soak seed " << m_o.seed << " scenario " << m_o.scenario << " seconds "
             << m_o.seconds << (m_o.replay.empty() ? "" : " replay " + m_o.replay) << "\n";
    m_deadline = m_o.seconds * 1000;
    {
        std::ifstream scenario(m_o.scenario);
        for (std::string line; std::getline(scenario, line) && !m_hasMd;) {
            m_hasMd = line.rfind("md_a.", 0) == 0;
        }
    }
    LoadPrefixes();
    Note(std::to_string(m_prefixes.size()) + " scripted starts, " +
         std::to_string(std::count_if(m_prefixes.begin(), m_prefixes.end(),
                                      [](const Prefix& p) { return p.mine; })) +
         " of them this instance's share");
    try {
        if (!m_o.replay.empty()) {
            m_replaying = true;
            Replay();
        } else {
            bool fresh = true;
            while (Ms() < m_deadline) {
                StartProgram(fresh);
                if (!fresh) {
                    AtUnitsBeforeStart();
                }
                fresh = false;
                try {
                    WaitReady();
                    const std::uint64_t pick = m_rng();
                    const Prefix* named = nullptr;
                    for (const Prefix& p : m_prefixes) {
                        if (p.name == m_o.prefix) {
                            named = &p;
                        }
                    }
                    if (named) {
                        RunPrefix(*named);
                    } else if (!m_prefixes.empty() && pick % 4 != 0) {
                        RunPrefix(NextPrefix());
                    }
                    for (;;) {
                        Step();
                    }
                } catch (const Exited&) {
                    CheckDatabases();
                } catch (const TimeUp&) {
                    try {
                        EndProgram();
                    } catch (const Exited&) {
                        CheckDatabases();
                    }
                    break;
                }
            }
        }
    } catch (const Stopped&) {
    } catch (const TimeUp&) {
    } catch (const Exited&) {
    }
    EndProcesses();
    std::ostringstream sum;
    sum << "seed " << m_o.seed << ", " << m_o.scenario << ", " << Ms() / 60000.0 << " min, "
        << m_runs << " program runs, " << m_inputsSent << " inputs, " << m_reached.size()
        << " windows and dialogs reached, slowest answer " << m_slowest << " ms (" << m_slowAnswers
        << " over 5 s): " << (m_fault.empty() ? "nothing found" : m_fault) << "\n";
    sum << "  the slowest answer's status file age at most " << m_slowestStatusAge
        << " ms and heartbeat age at most " << m_slowestBeat << " ms; the slowest first status "
        << m_firstStatusMs << " ms after a start; " << m_keysNotSent
        << " keys not sent, no window of the program having the keyboard\n";
    for (const auto& [name, count] : m_reached) {
        sum << "  " << name << " (" << count << ")\n";
    }
    for (const auto& [name, count] : m_prefixDone) {
        sum << "  scripted start " << name << ": through " << count << " times of "
            << m_prefixTried[name] << "\n";
    }
    // What of the program it never reached, and what the program never shows.
    std::string listError;
    const std::vector<KnownWindow> known = ReadWindowList(WindowListFile(), listError);
    std::set<std::string> reached;
    for (const auto& [name, count] : m_reached) {
        reached.insert(name);
    }
    if (!listError.empty()) {
        sum << "  no list of the program's windows and dialogs: " << listError << "\n";
    }
    for (const KnownWindow* w : Unreached(known, reached)) {
        if (w->never.empty()) {
            sum << "  not reached: " << w->pattern << " (" << w->what << ")\n";
        } else {
            sum << "  never shown: " << w->pattern << " (" << w->what << "): " << w->never << "\n";
        }
    }
    std::ofstream(m_o.runDir / "summary.txt") << sum.str();
    Note(sum.str());
    std::cout << sum.str();
    return m_fault.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--display") {
            o.display = v;
        } else if (a == "--run-dir") {
            o.runDir = v;
        } else if (a == "--sim") {
            o.sim = v;
        } else if (a == "--program") {
            o.program = v;
        } else if (a == "--check") {
            o.check = v;
        } else if (a == "--scenario") {
            o.scenario = v;
        } else if (a == "--prefixes") {
            o.prefixes = v;
        } else if (a == "--windows") {
            o.windows = v;
        } else if (a == "--seconds") {
            o.seconds = std::stol(v);
        } else if (a == "--seed") {
            o.seed = std::stoull(v);
        } else if (a == "--prefix") {
            o.prefix = v;
        } else if (a == "--round") {
            // scenario,scenario,...
            for (std::size_t at = 0; at <= v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                o.round.push_back(v.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (a == "--share") {
            o.share = std::stoul(v);
        } else if (a == "--replay") {
            o.replay = v;
        } else if (a == "--quit-seconds") {
            o.quitSeconds = std::stol(v);
        } else {
            std::cerr << "tessaly-soak: unknown option " << a << "\n";
            return 2;
        }
    }
    if (o.display.empty() || o.runDir.empty() || o.sim.empty() || o.program.empty() ||
        o.scenario.empty()) {
        std::cerr << "tessaly-soak: --display, --run-dir, --sim, --program and --scenario are "
                     "needed\n";
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    try {
        return Soak(o).Run();
    } catch (const std::exception& e) {
        std::cerr << "tessaly-soak: " << e.what() << "\n";
        return 2;
    }
}
