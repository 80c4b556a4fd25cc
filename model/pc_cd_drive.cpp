#include "model/pc_cd_drive.h"

CPcCdDrive::CPcCdDrive(int address, CommDriver* driver, CUpdateSink* document,
                       CSystemUnit* systemUnit, CDiscDatabase* database, HWND mainWindow)
    : CComponent(address, driver, document, systemUnit, database), m_mainWindow(mainWindow) {
    m_kind = kKindPcCdDrive;
}

CPcCdDrive::~CPcCdDrive() = default;

void CPcCdDrive::PostStepEvent(int) {}

void CPcCdDrive::OnDeviceChange(UINT, std::uintptr_t) {}
