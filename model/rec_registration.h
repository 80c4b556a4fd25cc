#pragma once
// The dubbing controller: which tracks of one source (CD changer, PC CD-ROM
// drive or music files) are to be recorded onto MD deck A, and the run that
// records them.
#include "platform/core/types.h"

class CSystemUnit;
class CUpdateSink;
class CComponent;
class CCdPlayer;
class CMdDeck;
class CPcCdDrive;
class CAudioFileDeck;

class CRecRegistration {
public:
    CRecRegistration(CSystemUnit* systemUnit, CUpdateSink* document);
    virtual ~CRecRegistration();
    CRecRegistration(const CRecRegistration&) = delete;
    CRecRegistration& operator=(const CRecRegistration&) = delete;

    // Binds the sources and the target once every component is initialised;
    // any source may be absent.
    virtual void Attach(CCdPlayer* cd, CMdDeck* md, CPcCdDrive* pcCd, CAudioFileDeck* files);
    // Non-zero when the controller claims the notification for its run.
    virtual int OnNotify(WPARAM code, LPARAM key);
    int GetState() const { return m_state; }
    int GetUnitNumber() const { return m_unitNumber; }

    CMdDeck* GetTargetDeck() const { return m_target; }
    CCdPlayer* GetCdPlayer() const { return m_cd; }
    CPcCdDrive* GetPcCdDrive() const { return m_pcCd; }
    CAudioFileDeck* GetAudioFileDeck() const { return m_files; }

private:
    CMdDeck* m_target = nullptr;
    CCdPlayer* m_cd = nullptr;
    CSystemUnit* m_systemUnit;
    CPcCdDrive* m_pcCd = nullptr;
    CAudioFileDeck* m_files = nullptr;
    CUpdateSink* m_document;
    int m_state = 0;
    int m_mode = 0;
    int m_sourceKind = 0;
    int m_reserved = 3;
    int m_unitNumber = 0;
};
