#pragma once
// The PC's own CD-ROM drive, shown like a component of the system: it posts
// its notifications to the main window under its own address (0x30).
#include "model/component.h"

class CPcCdDrive : public CComponent {
public:
    static constexpr int kAddress = 0x30;

    CPcCdDrive(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
               CDiscDatabase* database, HWND mainWindow);
    ~CPcCdDrive() override;

    HWND GetMainWindow() const { return m_mainWindow; }

private:
    HWND m_mainWindow;
};
