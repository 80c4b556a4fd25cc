#pragma once
// What the simulated component system plays: the model, which units sit on
// the bus, the state they start in, and how each one misbehaves. A scenario
// comes from the built-in defaults of a model or from a small text file.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Units by their attendance bits, numbered as the program numbers its
// presence flags.
enum : std::uint32_t {
    kUnitCd = 0x001,      // CD changer, 0x90
    kUnitMdA = 0x002,     // MD deck A, 0xB0
    kUnitMdB = 0x004,     // MD deck B, 0xB1
    kUnitA4 = 0x008,      // unit 0xA4
    kUnitSystem = 0x010,  // system unit, 0xC0
    kUnitC3 = 0x020,      // unit 0xC3
    kUnitTuner = 0x040,   // tuner, 0xC1
    kUnitTimer = 0x080,   // timer unit, 0xC2
    kUnit40 = 0x100,      // unit 0x40
    kUnit50 = 0x200,      // unit 0x50
};

enum class Transport { kSerial, kUsb };

// How a unit spoils its answers (count of answers affected: see UnitControl).
enum class AnswerFault {
    kNone,
    kGarbage,        // the garbage bytes instead of the answer
    kGarbageBefore,  // the garbage bytes, then the answer
    kBadSecondByte,  // the answer with 0x12 as its second byte
    kShortFrame,     // the answer without its last byte
    kSplit,          // the answer in one-byte pieces, 30 ms apart
};

struct SystemUnitState {
    bool poweredOn = true;
    // Answer to 0x0F (reply 0x70): d0 is the current input code.
    std::array<std::uint8_t, 4> state{0x02, 0x00, 0x00, 0x00};
    // Answer to 0x22 (reply 0x61). Byte 0 names the units the system unit
    // expects: 0x04 CD changer, 0x10 MD deck A, 0x01 tuner (the built-in
    // scenarios set it from their units; "units =" in a file does not).
    std::array<std::uint8_t, 6> status{0x15, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::uint8_t destination = 0x00;  // answer to 0x6B
    std::uint8_t volume = 10;         // answer to 0xC7
};

// When deck A's 0xEF comes, against the program's wait for it after the
// attention request (serial) or the reset (USB).
enum class EfTiming {
    kInWait,  // 300 ms after the attention answers, 1000 ms after the USB reset
    kEarly,   // as the line opens (serial) or with the reset's answers (USB)
    kLate,    // 5500 ms after that: past the program's 5 s wait
};

// How an MD deck's S.F Edit (0x91) ends once it has run a while: reported
// done, reported failed (0xFE), or the deck falls silent.
enum class SfEditEnd { kDone, kFailure, kSilence };

// A track on an MD: its length, record mode (0 SP, 1 and 2 double, 3 four
// times) and titles (A single-byte, B the deck's two-byte codes).
struct MdTrack {
    std::uint32_t seconds = 0;
    std::uint8_t mode = 0;
    std::string titleA;
    std::string titleB;
    bool timeUnknown = false;  // its time is answered as 255:255:255
    // Hundredths of a second past `seconds`, which the track's time leaves
    // out and the disc's total (of the exact lengths) counts.
    std::uint8_t hundredths = 0;
};

// An MD in a deck's slot.
struct MdDisc {
    int slot = 1;
    std::string titleA;
    std::string titleB;
    std::vector<MdTrack> tracks;
    std::uint8_t protection = 0;      // TOC byte q9: bits 0x05 the disc may not be edited
    std::uint32_t recordableS = 0;    // the time left to record (answer to 0x54)
    std::uint16_t titleSpace = 1792;  // units of title space left (answer to 0x97)
    std::uint8_t tocByte8 = 0;        // TOC byte q8: low nibble 1, title B may not be edited
};

// A fault that comes into force partway through an operation: once the unit
// has taken `count` more requests of opcode `after` (and answered them as it
// would), it refuses the opcodes of `refuse`, falls silent, or, an MD deck,
// has the disc in its current slot exchanged for `disc` or the disc of slot
// `eject` ejected.
struct PartwaySwitch {
    std::uint8_t after = 0;
    int count = 1;
    std::map<std::uint8_t, std::uint8_t> refuse;  // opcode -> 0x0E or 0x0F
    bool silent = false;
    std::optional<MdDisc> disc;
    int eject = 0;
};

// Misbehaviour of one unit, by its bus address.
struct UnitControl {
    bool silent = false;                            // answers nothing (attention included)
    std::uint64_t silentUntilMs = 0;                // silent so, until the clock reaches this
    std::uint32_t lateMs = 0;                       // every answer this much later
    std::map<std::uint8_t, std::uint8_t> refusals;  // opcode -> 0x0E or 0x0F
    AnswerFault fault = AnswerFault::kNone;
    int faultCount = 0;                   // answers still to spoil; -1 every answer
    std::vector<std::uint8_t> garbage;    // for kGarbage and kGarbageBefore
    std::vector<PartwaySwitch> switches;  // in the order they were set
};

struct MdDeckState {
    // Answer to 0x0F (reply 0x70): disc hi, lo, track, p3, play state (16
    // stopped, 21 recording ...), p5 (4 = S.F Edit), p6, play mode, record
    // options, record mode, input, ready (2), disc load (1).
    std::array<std::uint8_t, 13> status{0x00, 0x01, 0x00, 0x00, 16,   0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x02, 0x01};
    // Answer to 0x22 (reply 0x61): the long information record d0-d20.
    std::array<std::uint8_t, 21> info{0x00, 0x01, 0x01};
    bool efSent = false;  // the frame 0xEF since the last reset or line opening
    bool sendsEf = true;  // false: the deck never sends the 0xEF
    EfTiming efTiming = EfTiming::kInWait;
    // The discs in the deck's slots (a single deck has slot 1 only; the slot
    // count is info d0-d1); the status names the current one.
    std::vector<MdDisc> discs;
    // The disc last taken out of each slot (ejected, or exchanged for
    // another), as it was then: what the owner can put in again.
    std::vector<MdDisc> takenOut;
    std::uint8_t timeMode = 1;
    std::uint8_t fadeIn = 5;
    std::uint8_t fadeOut = 5;
    std::uint8_t level = 0x10;  // the Track Mark Level Sync level (0x57)
    // The recording level of each input (by its number, the low nibble of
    // status byte 10) in tenths of a dB; -32768 no signal.
    std::array<std::int16_t, 16> inputLevels{};
    std::uint8_t editMode = 0;
    std::uint32_t positionS = 0;    // seconds into the current track while playing or recording
    std::uint32_t changeMs = 2000;  // a changer takes this long to load another disc
    bool editTocReport = true;      // false: the TOC report after a confirmed edit is lost
    bool endTocReport = true;       // false: the TOC report after a recording ends is lost
    bool abPointReports = true;     // false: an A-B point the program moves is not reported
    // false: a changer asked to play another disc switches at once, and the
    // statuses that begin and end the load are lost.
    bool loadReports = true;
    // While recording outside a synchro run, a new track begins every this
    // many seconds (0: one track until the recording pauses or stops).
    std::uint32_t recordTrackS = 0;
    // An executed S.F Edit reports its progress in steps of 10 % this often
    // (0: done at once) and ends as sfEditEnd says, after 30 % for the
    // failure and the silence.
    std::uint32_t sfEditStepMs = 300;
    SfEditEnd sfEditEnd = SfEditEnd::kDone;
    // false: a divide point set during a divide rehearsal is taken without
    // its 0x46 report.
    bool reportsDividePoint = true;
    // true: a stop while stopped leaves the deck on its current track.
    bool keepsTrackWhenStopped = false;
};

// An edit made at an MD deck itself, on its current disc.
struct MdEdit {
    enum class Kind {
        kErase,      // track
        kDivide,     // track, at atS seconds into it
        kCombine,    // track with the one after it
        kMove,       // track to position `to`
        kDiscTitle,  // title A of the disc
    };
    Kind kind = Kind::kErase;
    int track = 1;
    int to = 1;
    std::uint32_t atS = 0;
    std::string title;
};

// Where a changer stands once it has loaded another disc.
enum class MdAfterChange { kStop, kPlay, kCue, kRecord };

// One block of a CD's text (code page 932 bytes): the disc title, the
// artist and the track titles from the first track on.
struct CdText {
    std::string title;
    std::string artist;
    std::vector<std::string> tracks;
};

// A track length the changer cannot tell (it reports 255:255:255).
constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;

struct Disc {
    int slot = 1;
    std::string title;                   // code page 932 bytes
    std::vector<std::uint32_t> seconds;  // track lengths, from the first track on
    // CD changer only: the number of the first track, and the CD-text blocks
    // the disc carries (block 1 the single-byte text).
    int firstTrack = 1;
    bool hasText1 = false;
    bool hasText2 = false;
    CdText text1;
    CdText text2;
};

// The CD changer's live state beside its discs (Scenario::cdDiscs).
struct CdChangerState {
    int slotCount = 5;  // answer to 0x22
    int disc = 1;       // the current disc
    int track = 0;      // the current track; 0 none (reported as 255)
    std::uint8_t playState = 16;
    std::uint8_t playMode = 0x00;   // status byte p7
    std::uint8_t timeMode = 0;      // 0 track elapsed, 1 track left, 4 disc left
    std::uint32_t positionS = 0;    // seconds into the current track
    std::uint32_t busyMs = 0;       // busy this long after the start; kUnknownLength for ever
    std::uint32_t changeMs = 1500;  // a disc change takes this long
    int trayOpen = 0;               // the slot whose tray is open; 0 none
    std::uint8_t unread = 0;        // slots (bit slot-1) whose disc is not read yet
};

// One step of the CD changer's synchro program (0xDD): a disc and its
// track, or track 0 for the whole disc.
struct DubStep {
    int disc = 0;
    int track = 0;
};

// A dubbing run as the bus couples the CD changer and MD deck A: the
// changer's synchro program and the deck's synchro state, what the program
// last sent, and the faults a test injects into a run.
struct DubbingState {
    std::vector<DubStep> program;   // steps in the order the program sent them
    std::vector<DubStep> received;  // every step taken since the start, cancelled or not
    int unit = -1;                  // the unit byte of the last 0xDD or 0xDB
    int cancels = 0;                // 0xDB [unit][0] requests seen
    bool running = false;           // the changer plays its program
    std::uint8_t synchro = 0;       // deck A's synchro state (d3 of 0xD1): 0 off, 2 ready,
                                    // 3 recording, 4 between steps, 5 ending
    std::uint8_t synchroFlag = 0;   // the second byte of the last 0xD1
    // Faults: the changer stops its program this many seconds into it (0 never).
    std::uint32_t sourceStopsAfterS = 0;
    // Deck A takes the record request (0x07) but never stands by.
    bool deckStandbyStalls = false;
    // Deck A's digital input unlocks (input byte bit 0x10) as it pauses
    // after this many tracks of one recording (0 never).
    int inputUnlocksAfterTracks = 0;
};

struct KitState {
    std::uint16_t version = 0x0105;  // answer to 00 60 12
    int sendDelay = 0;               // 00 60 11 after each reset; -1 sends none
    int usbFlag = -1;                // last 00 60 17 f seen; -1 none
    int busyAttention = 0;           // attention rounds still answered from 0xCF only
};

// One band of the tuner. Frequencies as the tuner reports them: FM in
// 10 kHz, the other bands in kHz.
struct TunerBand {
    std::uint16_t low = 0;
    std::uint16_t high = 0;  // 0: the tuner has no such band
    std::uint16_t step = 1;
    std::uint16_t frequency = 0;          // where the band is tuned
    std::vector<std::uint16_t> presets;   // memories 1 to n; 0 empty
    std::vector<std::uint16_t> stations;  // where a seek stops
};

// FM 87.50-108.00 MHz and AM 531-1602 kHz with three stations each, 20 FM
// and 10 AM presets, the first three holding the stations.
std::array<TunerBand, 5> DefaultTunerBands();

struct TunerState {
    // Answer to 0x22 (reply 0x61), d0-d6: d0 the flag bits, then one nibble
    // per band, half its preset count: FM d4 low, AM d4 high, LW d3 low, MW
    // d3 high, SW d2 low, band 5 d2 high, band 6 d1 low.
    std::array<std::uint8_t, 7> info{0x00, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00};
    std::uint8_t band = 0;      // 0 FM, 1 AM, 2 LW, 3 MW, 4 SW
    std::uint8_t preset = 255;  // the current preset memory, 255 none
    bool mono = false;          // FM received in mono
    std::uint8_t mode = 0;      // the tuning mode: answer to 0xDD, set by 0xDE
    int seek = 0;               // +1 up, -1 down while a seek runs
    // How long a tune (0x50) or a reception change (0x0A/0x0B) takes to
    // lock: its status says tuning until then. 0: at once.
    std::uint32_t settleMs = 0;
    std::array<TunerBand, 5> bands = DefaultTunerBands();
};

// The timer unit at 0xC2: what it says of itself, its clock, its eight
// programs and their masks.
struct TimerUnitState {
    // Answer to 0x22 (reply 0x61): d0 bit 0 a calendar clock (else a weekday
    // clock), d2 the play programs, d4 the record programs.
    std::array<std::uint8_t, 6> status{0x00, 0x00, 3, 0x00, 5, 0x00};
    std::uint8_t clockFormat = 0x02;  // answer to 0x23: 0, 1 or 2 in the low nibble
    // The clock as 0x24 answers it; it runs on the simulated clock while set.
    bool clockSet = true;
    int year = 2026;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t hour = 9;
    std::uint8_t minute = 0;
    std::uint8_t extra = 0;    // sent back unchanged by the program
    std::uint8_t weekday = 4;  // 0 SUN to 6 SAT
    // Program n in programs[n - 1]: its twelve bytes, byte 0 its number.
    std::array<std::array<std::uint8_t, 12>, 8> programs{{{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}};
    // Bit n-1 stands for program n.
    std::uint8_t onMask = 0;
    std::uint8_t programmedMask = 0;
    std::uint8_t active = 0;  // non-zero while a program runs
    // The clock reported each minute (0x63) and at a new day (0xD0).
    bool reports = true;
};

// The tape deck unit at 0xA4: its answer to 0x22 (reply 0x61), whose first
// byte's bits 0 to 2 tell a single deck (0 or 1) from a double deck.
struct TapeDeckState {
    std::array<std::uint8_t, 6> status{0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
};

struct Scenario {
    std::string model = "QX-A230";  // the name 0x6A answers (at most 14 bytes)
    Transport transport = Transport::kSerial;
    std::uint32_t units = kUnitCd | kUnitMdA | kUnitSystem | kUnitC3 | kUnitTuner | kUnitTimer;
    // Byte 2 of every frame sent: 0x60, or 0x00, which received frames may also carry.
    std::uint8_t markerByte = 0x60;
    std::uint32_t replyDelayMs = 0;  // latency of every answer
    bool powerOffReport = true;      // a real switch-off: the report C8 2F follows D8
    std::string socketPath;          // USB: where to listen; empty: a fresh path
    KitState kit;
    SystemUnitState system;
    MdDeckState mdA;
    MdDeckState mdB;
    TimerUnitState timer;
    TapeDeckState tape;
    TunerState tuner;
    // Answer to 0xF4 [index] after the index byte (d1-d6), by bus address;
    // a unit not listed answers zeros.
    std::map<std::uint8_t, std::array<std::uint8_t, 6>> capabilities;
    CdChangerState cd;
    DubbingState dubbing;
    std::vector<Disc> cdDiscs;  // by slot; a slot not listed is empty
    std::vector<Disc> mdDiscs;
    std::map<std::uint8_t, UnitControl> controls;  // by bus address
};

// The bus address of a unit bit (0 for none) and the unit names of the
// scenario files ("cd", "md_a", "md_b", "a4", "system", "c3", "tuner",
// "timer", "u40", "u50").
std::uint8_t UnitAddress(std::uint32_t unitBit);
std::uint32_t UnitBit(std::uint8_t address);  // 0 when no unit has it
const char* UnitName(std::uint32_t unitBit);
std::uint32_t UnitByName(const std::string& name);  // 0 when unknown
// The key of an address in Scenario::controls: the unit's own address (the
// CD changer's 0x90 for all of 0x90 to 0x95), or the address itself.
std::uint8_t ControlAddress(std::uint8_t address);

// Defaults for a model of the connection table ("QX-A230" ... "QX-A120",
// "Dummy"): its name and the units it needs. Unknown names get the name and
// the units of the first row. Returns true for a known name.
bool BuiltinScenario(const std::string& model, Scenario& out);
// The same scenario as a value, for a caller that does not ask whether the
// name was known.
Scenario Builtin(const std::string& model);

// Scenario files: "key = value" lines, '#' starts a comment (outside a quoted
// title). Numbers are decimal or 0x hex; byte lists are hex as the log
// writes them ("00 01 02"). Later lines override earlier ones.
//   builtin = QX-A190            the defaults of a model (resets what came before)
//   model = QX-A999              the name 0x6A answers
//   transport = serial | usb
//   units = cd md_a system ...   or a mask of attendance bits (0x13)
//   marker_byte = 0x60 | 0x00    reply_delay = ms    power_off_report = yes | no
//   socket = PATH
//   kit.version = 0x0105   kit.send_delay = N | -1   kit.busy_attention = N
//   system.power = on | off   system.input = 0x02   system.destination = N
//   system.volume = N   system.state = 4 bytes   system.status = 6 bytes
//   md_a.status = 13 bytes, md_a.status[4] = 21, md_a.info = up to 21 bytes (md_b.* alike)
//   md_a.ef = yes | no | early | late   whether and when the deck sends its 0xEF
//                                after a reset (yes: inside the program's wait)
//   md_a.disc = 1 "Title" 3:45 250   an MD in the deck's slot (slot, title A, track times)
//   md_a.modes = 1 stereo mono lp2 lp4   that MD's tracks' record modes (or 0-3), after it
//   md_a.change = ms   a changer's disc load   md_a.record_track = s   length of a recorded track
//   md_a.sf_edit_step = ms   md_a.sf_edit_end = done | failure | silence
//   md_a.divide_report = yes | no
//   md_a.stop_keeps_track = yes | no   a stop while stopped leaves the deck on its track
//   tuner.info = 7 bytes (the 0x22 answer)   tuner.band = 0-4   tuner.preset = N
//   tuner.mono = yes | no   tuner.mode = 0-3   tuner.settle = ms
//   tuner.<fm|am|lw|mw|sw>.range = low high step   .frequency = N
//   tuner.<band>.presets = f1 f2 ... (0 empty)   .stations = f1 f2 ...
//   tape.decks = 1 or 2 (the tape unit "a4": a single or a double deck)
//   timer.status = up to 6 bytes (the 0x22 answer)   timer.format = 0-2 (the 0x23 answer)
//   timer.clock = 2026 1 1 9 0 4 (year month day hour minute weekday)   timer.clock_set = yes | no
//   timer.reports = yes | no (the clock reports each minute)
//   capability.<unit> = up to 6 bytes (d1-d6 of 0xF4)
//   cd.disc = 1 "Title" 3:45 250 (slot, title, track times)   md.disc = ...
//   cd.text = 1 2 "Title" "Artist" "Track" ...  (slot, block 1 or 2: its CD text)
//   cd.first_track = 1 2 (slot, first track)   cd.slots = N   cd.disc_now = N
//   cd.busy = ms | forever   cd.change = ms   cd.play_mode = 0x20
//   <unit>.silent = yes   <unit>.late = ms   <unit>.refuse = 0x6A 0x22:0x0F
//   <unit>.fault = garbage | garbage_before | bad_second_byte | short_frame | split [count]
//   <unit>.after = 0x33 [count] silent | refuse 0x0E:0x0F ...   a switch partway (PartwaySwitch)
//   <unit>.garbage = bytes
// Returns 0, or -1 with "line N: why" in error (and out unchanged).
int ParseScenario(const std::string& text, Scenario& out, std::string* error);
int LoadScenario(const std::string& path, Scenario& out, std::string* error);

}  // namespace sim
