#pragma once
// The base of every device object of the document: its bus address, its
// command object, the link driver and the document; turns link error codes
// into message texts and picks the notifications addressed to it.
#include <memory>
#include <string>

#include "platform/core/types.h"

class CommDriver;
class CDeviceCmd;
class CUpdateSink;

class CDevice {
public:
    // ComponentKind.
    static constexpr int kKindSystemUnit = 0;
    static constexpr int kKindCdChanger = 2;
    static constexpr int kKindMdDeck = 3;
    static constexpr int kKindPcCdDrive = 4;
    static constexpr int kKindAudioFileDeck = 5;

    // String-table ids of the error texts.
    static constexpr UINT kTextNoAnswer = 63191;
    static constexpr UINT kTextCannotExecute = 63240;
    static constexpr UINT kTextNoText = 63234;
    static constexpr UINT kTextNoToc = 63236;
    static constexpr UINT kTextCommError = 63241;

    // driver and document are not owned; either may be absent.
    CDevice(int address, CommDriver* driver, CUpdateSink* document);
    virtual ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    virtual void GetErrorText(int code, std::string& text);
    // The text of a link or unit result code, as every device words it.
    static void LinkErrorText(int code, std::string& text);
    virtual int Init();
    // code: reply address × 256 + report code; key: the short payload or the
    // stored payload's key. Non-zero when the notification is this object's.
    virtual int OnNotify(WPARAM code, LPARAM key);
    int GetKind() const { return m_kind; }
    // A stored notification payload, fetched once by its key: its length,
    // or -1 when there is none (or no link).
    int FetchEventData(LPARAM key, BYTE* out) const;
    int GetAddress() const { return m_address; }

protected:
    int m_kind = kKindSystemUnit;
    std::unique_ptr<CDeviceCmd> m_cmd;  // none for address 0
    int m_address;
    CommDriver* m_driver;
    CUpdateSink* m_document;
};
