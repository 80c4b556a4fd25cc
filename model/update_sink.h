#pragma once
// The document as the device objects see it: the update broadcast to the
// views, the main window, and the few operations of other device objects
// that a device object starts (the system unit stops the components that
// lose the function and hands the input to MD deck A).
#include "model/update_hint.h"
#include "platform/core/types.h"

// The device objects the document owns, by role.
enum class DeviceSlot {
    kCdChanger,
    kMdDeckA,
    kMdDeckB,
    kTuner,
    kPcCdDrive,
    kAudioFileDeck,
};

class CUpdateSink {
public:
    virtual ~CUpdateSink() = default;
    // Every view and window sees the hint (update-all-views).
    virtual void UpdateAllViews(const CUpdateHint& hint) = 0;
    // One hint built from its parts and broadcast.
    void Broadcast(int target, int code, int value, int extra0 = 0, int extra1 = 0,
                   int extra2 = 0) {
        CUpdateHint h;
        h.target = target;
        h.code = code;
        h.value = value;
        h.extra[0] = extra0;
        h.extra[1] = extra1;
        h.extra[2] = extra2;
        UpdateAllViews(h);
    }
    // The main frame window; nullptr when there is none.
    virtual HWND GetMainWindow() = 0;
    virtual bool HasDevice(DeviceSlot slot) = 0;
    // The component's Stop operation; nothing when it does not exist.
    virtual void StopDevice(DeviceSlot slot) = 0;
    // MD deck A's input selection: sends its input command unless the deck's
    // input already is `input`; TRUE when it sent and the send succeeded.
    virtual BOOL SelectMdInput(int input) = 0;
};
