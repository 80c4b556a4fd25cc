#pragma once
// Which reports each class of unit may post, and how many data bytes after
// [address][code] travel with each.
#include "platform/core/types.h"

// Classes by their bus address with bit 0x08 cleared.
enum NotifyClassBit : BYTE {
    kNotifyCd = 0x01,
    kNotifyMd = 0x02,
    kNotifyAux = 0x08,
    kNotifySystem = 0x10,
    kNotifyTuner = 0x40,
    kNotifyTimer = 0x80,
};

// The data byte count of a report code for a unit's reply address, or -1
// when the code is not posted for it (or the address has no table).
int NotifyDataLength(BYTE replyAddress, BYTE code);
