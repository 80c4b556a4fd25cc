#include "model/rec_registration.h"

#include "model/md_deck.h"
#include "model/system_unit.h"

CRecRegistration::CRecRegistration(CSystemUnit* systemUnit, CUpdateSink* document)
    : m_systemUnit(systemUnit), m_document(document) {}

CRecRegistration::~CRecRegistration() = default;

void CRecRegistration::Attach(CCdPlayer* cd, CMdDeck* md, CPcCdDrive* pcCd, CAudioFileDeck* files) {
    m_cd = cd;
    m_target = md;
    m_pcCd = pcCd;
    m_files = files;
    if (m_systemUnit == nullptr) {
        return;
    }
    // The CD changer's unit number in the dubbing requests follows how the
    // system is wired.
    switch (m_systemUnit->GetConfiguration()) {
        case CSystemUnit::kConfigMdSwitch:
            m_unitNumber = 1;
            break;
        case CSystemUnit::kConfigSystem:
            if (m_target != nullptr) {
                m_unitNumber = m_target->GetSlotCount() + 1;
            }
            break;
        default:
            break;
    }
}

int CRecRegistration::OnNotify(WPARAM /*code*/, LPARAM /*key*/) {
    return 0;
}
