#pragma once
// The tuner of the component system (bus address 0xC1). Not a component: it
// has its own command object, the tuner's capabilities, its status and the
// frequencies of its preset memories.
#include <memory>

#include "platform/core/types.h"

class CommDriver;
class CDeviceCmd;
class CUpdateSink;

class CTunerUnit {
public:
    static constexpr int kAddress = 0xC1;

    // No command object for address 0.
    CTunerUnit(int address, CommDriver* driver, CUpdateSink* document);
    virtual ~CTunerUnit();
    CTunerUnit(const CTunerUnit&) = delete;
    CTunerUnit& operator=(const CTunerUnit&) = delete;

    // Reads the tuner: 0 or the first failing request's code.
    virtual int Initialize();
    // Non-zero when the notification is the tuner's.
    virtual int OnNotify(WPARAM code, LPARAM key);

    int GetAddress() const { return m_address; }

protected:
    int m_address;
    CommDriver* m_driver;
    CUpdateSink* m_document;
    std::unique_ptr<CDeviceCmd> m_cmd;
};
