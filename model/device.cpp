/*
 * Gives a device its command object and the default answers a derived class may replace: error
 * texts, an Init that does nothing and the address test for notifications.
 */
#include "model/device.h"

#include "link/comm_driver.h"
#include "link/device_cmd.h"
#include "platform/core/message_box.h"

CDevice::CDevice(int address, CommDriver* driver, CUpdateSink* document)
    : m_address(address), m_driver(driver), m_document(document) {
    // Address 0 leaves m_cmd null, so code using it must check first.
    if (address != 0) {
        m_cmd = std::make_unique<CDeviceCmd>(address, driver);
    }
}

// Defined here, where CDeviceCmd is a complete type, as the deletion by unique_ptr needs.
CDevice::~CDevice() = default;

void CDevice::GetErrorText(int code, std::string& text) {
    LinkErrorText(code, text);
}

void CDevice::LinkErrorText(int code, std::string& text) {
    UINT id = kTextCommError;
    switch (code) {
        case CDeviceCmd::kErrNoReply:
            id = kTextNoAnswer;
            break;
        case CDeviceCmd::kErrRefused:
            id = kTextCannotExecute;
            break;
        case CDeviceCmd::kErrTextTooLong:
            id = kTextNoText;
            break;
        case -10003:  // no TOC: reported by the disc components
            id = kTextNoToc;
            break;
        default:
            break;
    }
    text = msgbox::LoadString(id);
}

int CDevice::Init() {
    return 0;
}

int CDevice::OnNotify(WPARAM code, LPARAM /*key*/) {
    // The reply address sits above the low byte, and its 0x08 bit is ignored: code 0x9812 gives
    // 0x98, then 0x90, which a device at 0x90 claims.
    return static_cast<int>((code / 256) & ~WPARAM{0x08}) == m_address ? 1 : 0;
}

int CDevice::FetchEventData(LPARAM key, BYTE* out) const {
    return m_driver != nullptr ? m_driver->GetEventData(static_cast<WORD>(key), out) : -1;
}
