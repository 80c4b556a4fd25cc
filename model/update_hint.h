#pragma once
// What a change of the model's state tells the views: whose change it is
// (target), what changed (code) and the code's arguments. A sender fills one
// on its stack and hands it to the document's update broadcast.
struct CUpdateHint {
    // Targets.
    static constexpr int kCdChanger = 1;
    static constexpr int kMdDeckA = 3;
    static constexpr int kMdDeckB = 4;
    static constexpr int kTuner = 6;
    static constexpr int kTimer = 8;
    static constexpr int kPcCdDrive = 10;
    static constexpr int kAudioFileDeck = 11;
    static constexpr int kSystem = 20;

    // Codes of the system unit.
    static constexpr int kFunctionChanged = 22;
    static constexpr int kVolume = 27;

    int target = 0;
    int code = 0;
    int spare = 0;
    int value = 0;
    int extra[3] = {0, 0, 0};
};
