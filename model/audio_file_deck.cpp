#include "model/audio_file_deck.h"

#include "link/comm_driver.h"

CAudioFileDeck::CAudioFileDeck(int address, CommDriver* driver, CUpdateSink* document,
                               CSystemUnit* systemUnit, CDiscDatabase* database, HWND mainWindow)
    : CComponent(address, driver, document, systemUnit, database), m_mainWindow(mainWindow) {
    m_kind = kKindAudioFileDeck;
    m_currentDisc = 1;
    // No file plays yet, so the kit's emphasis switch starts off.
    if (m_driver != nullptr) {
        m_driver->SetUsbFlag(0);
    }
}

CAudioFileDeck::~CAudioFileDeck() = default;

int CAudioFileDeck::GetCurrentDisc() {
    return m_dbIndex[0];
}

void CAudioFileDeck::PostStepEvent(int) {}
