#pragma once
// The CD changer (bus address 0x90): up to five discs, identified by their
// keys in the CD disc database, with CD text read into new records.
#include "model/component.h"

class CCdPlayer : public CComponent {
public:
    static constexpr int kAddress = 0x90;

    CCdPlayer(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
              CDiscDatabase* database);
    ~CCdPlayer() override;
};
