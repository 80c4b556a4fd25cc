#include "model/md_deck.h"

#include "link/device_cmd.h"

CMdDeck::CMdDeck(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
                 CDiscDatabase* database, CRecRegistration* registration)
    : CComponent(address, driver, document, systemUnit, database), m_registration(registration) {
    m_kind = kKindMdDeck;
    m_timeMode = 1;
    m_playTime = -1;
}

CMdDeck::~CMdDeck() = default;

BOOL CMdDeck::SelectInput(int input) {
    if (m_input >= 0 && (m_input & 0x0F) == input) {
        return FALSE;
    }
    CDeviceCmd* cmd = Command();
    return cmd != nullptr && cmd->SetInputSource(input, 0) == 0 ? TRUE : FALSE;
}

void CMdDeck::GetTimes(int& total, int& first, int& second, int) {
    total = 0;
    first = 0;
    second = 0;
}
