#include "model/cd_player.h"

CCdPlayer::CCdPlayer(int address, CommDriver* driver, CUpdateSink* document,
                     CSystemUnit* systemUnit, CDiscDatabase* database)
    : CComponent(address, driver, document, systemUnit, database) {
    m_kind = kKindCdChanger;
    m_playTime = -1;
}

CCdPlayer::~CCdPlayer() = default;
