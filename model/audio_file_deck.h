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

private:
    HWND m_mainWindow;
};
