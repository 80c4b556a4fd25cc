#include "model/tuner_unit.h"

#include "link/device_cmd.h"

CTunerUnit::CTunerUnit(int address, CommDriver* driver, CUpdateSink* document)
    : m_address(address), m_driver(driver), m_document(document) {
    if (address != 0) {
        m_cmd = std::make_unique<CDeviceCmd>(address, driver);
    }
}

CTunerUnit::~CTunerUnit() = default;

int CTunerUnit::Initialize() {
    return 0;
}

int CTunerUnit::OnNotify(WPARAM code, LPARAM /*key*/) {
    return static_cast<int>((code / 256) & ~WPARAM{0x08}) == m_address ? 1 : 0;
}
