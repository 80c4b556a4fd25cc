#pragma once
// The music-file deck: music files in albums and folders of the music-file
// database, shown like a component under its own address (0x31). Its "disc"
// is an album, addressed by its record index.
#include "model/component.h"

class CAudioFileDeck : public CComponent {
public:
    static constexpr int kAddress = 0x31;

    CAudioFileDeck(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
                   CDiscDatabase* database, HWND mainWindow);
    ~CAudioFileDeck() override;

    // The current album's record index.
    int GetCurrentDisc() override;

    HWND GetMainWindow() const { return m_mainWindow; }

    // The main frame hands on the ticks of the deck's timers 0x810 (step 1,
    // the position poll), 0x811 and 0x812 (2 and 3, the search steps). The
    // deck sets them only while a file plays or is searched, which it learns
    // with its playing; until then there is nothing to step.
    virtual void PostStepEvent(int step);

private:
    HWND m_mainWindow;
};
