#include "model/cd_player.h"

CCdPlayer::CCdPlayer(int address, CommDriver* driver, CUpdateSink* document,
                     CSystemUnit* systemUnit, CDiscDatabase* database)
    : CComponent(address, driver, document, systemUnit, database) {
    m_kind = kKindCdChanger;
    for (std::vector<WORD>& words : m_trackWords) {
        words.clear();
    }
    m_playTime = -1;
    m_pendingEject = 0;
}

CCdPlayer::~CCdPlayer() = default;
