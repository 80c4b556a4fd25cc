#pragma once
// The codes of the update hints: what changed. The value and extra words
// each code carries are noted beside it.
namespace hint {

enum : int {
    kPlayState = 1,           // play state
    kDiscRange = 2,           // CD changer: play-mode bit 5
    kPlayOrder = 3,           // CD changer: play order; MD decks: disc range
    kRepeatMode = 4,          // repeat mode
    kPlayTime = 5,            // time mode; extra: h, m, s (MD) or m, s
    kCurrentDisc = 6,         // current disc
    kSlotChanged = 7,         // disc (album); a slot's state or contents
    kCurrentTrack = 8,        // disc (0 none); extra[0] the track
    kDeckTimes = 9,           // deck's total time; extra: two further times
    kRecordSettings = 10,     // record mode; to 20: the settings were stored
    kDiscChanging = 14,       // 0
    kDubbingStep = 15,        // 0 readying, 1 recording or ended
    kTrackCount = 16,         // the deck's track count
    kPlayModeBit = 17,        // the changed bit
    kDiscReread = 18,         // disc or 0
    kMdReport31 = 19,         // 0
    kRecordingTrack = 20,     // the track being recorded
    kDiscListChanged = 21,    // 0 or the CD changer's current track
    kFunctionChanged = 22,    // function index
    kTunerChanged = 23,       // 0 or 1
    kMdDiscChange = 24,       // 0 at the start, 1 at the end
    kRegistrationEnded = 25,  // 1
    kEditStep = 26,           // 0 before, 1 after
    kVolume = 27,             // the volume (signed byte)
    kError = 28,              // an error code to show; extra[0] with -8042
    kDiscTexts = 29,          // record index
    kBusy = 30,               // 0, 1 or 2
    kDiscNameChanged = 31,    // 0
    kGroupFunction = 32,      // 0
    kSearchResult = 101,      // medium; extra[0] the record index
};

// Target of the track lists' hint after a title write.
constexpr int kTargetTitleWritten = 21;

}  // namespace hint
