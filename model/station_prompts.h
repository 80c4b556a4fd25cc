#pragma once
// The two dialogs the station database shows while it reconciles the PC's
// preset frequencies with the tuner's: the frequency-mismatch question and
// the progress box of a band's writes. They belong to the GUI layer, which
// installs its own; tests install theirs to answer. Without one nothing is
// shown and every question goes unanswered.
#include <string>

// Answers of the frequency-mismatch question.
enum FreqMismatchAnswer : int {
    kAnswerNone = -1,         // closed without an answer
    kAnswerAllPc = 0,         // "All PC data"
    kAnswerYes = 1,           // write the PC's frequency into the tuner
    kAnswerNo = 2,            // clear the PC's preset
    kAnswerAllComponent = 3,  // "All Component data"
};

class CStationPrompts {
public:
    virtual ~CStationPrompts() = default;
    // Shows the question with text (code-page bytes); the answer.
    virtual int AskFreqMismatch(const std::string& text) = 0;
    // The progress box over [lower, upper]; one step per preset written,
    // each with its status text; closed at the end of the band.
    virtual void OpenProgress(int lower, int upper) = 0;
    virtual void StepProgress(const std::string& text) = 0;
    virtual void CloseProgress() = 0;
};

// The prompts in use (not owned); nullptr for none.
CStationPrompts* GetStationPrompts();
void SetStationPrompts(CStationPrompts* prompts);
