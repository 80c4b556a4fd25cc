#pragma once
// An MD deck: deck A (0xB0), the only recording target, or deck B (0xB1).
// One class serves single-disc decks and MD changers.
#include "model/component.h"

class CRecRegistration;

class CMdDeck : public CComponent {
public:
    static constexpr int kAddressA = 0xB0;
    static constexpr int kAddressB = 0xB1;

    CMdDeck(int address, CommDriver* driver, CUpdateSink* document, CSystemUnit* systemUnit,
            CDiscDatabase* database, CRecRegistration* registration);
    ~CMdDeck() override;

    // The deck's input command (0xCD) for the configurations in which deck A
    // switches the system's inputs. FALSE when the deck's input already is
    // the one asked for, else TRUE when the request went out.
    BOOL SelectInput(int input);
    int GetInput() const { return m_input; }

    CRecRegistration* GetRegistration() const { return m_registration; }

    // The three times of the disc-use bar: total, first mark, second mark;
    // (0, 0, 0) for an empty slot. The deck keeps no time display mode yet,
    // so every slot reads as empty until it does.
    virtual void GetTimes(int& total, int& first, int& second, int disc);

private:
    CRecRegistration* m_registration;  // not owned
    // The input nibble the deck last reported; -1 until its status is read,
    // so that a selection before then is sent.
    int m_input = -1;
};
