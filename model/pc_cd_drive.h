#pragma once
// The PC's own CD-ROM drive, shown like a component of the system: it posts
// its notifications to the main window under its own address (0x30).
#include <cstdint>

#include "model/component.h"

class CPcCdDrive : public CComponent {
public:
    static constexpr int kAddress = 0x30;

    CPcCdDrive(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
               CDiscDatabase* database, HWND mainWindow);
    ~CPcCdDrive() override;

    HWND GetMainWindow() const { return m_mainWindow; }

    // The main frame hands on the ticks of the drive's timers 0x800 (step 1,
    // the position poll), 0x801 and 0x802 (2 and 3, the search steps) and
    // the desktop's device-change events. The drive sets those timers only
    // while it plays or searches, which it learns with its playing; until
    // then there is nothing to step and no disc to follow.
    virtual void PostStepEvent(int step);
    virtual void OnDeviceChange(UINT event, std::uintptr_t header);

private:
    HWND m_mainWindow;
};
