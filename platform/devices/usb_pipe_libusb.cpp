/*
 * Talks to the kit over libusb: Open finds the first device with the wanted id, claims interface 0
 * and picks its first IN and OUT endpoints for the reads and writes. Read and Write go through
 * Transfer with a time-out, while WaitRead submits a transfer without one, which it cancels when
 * another thread calls Wake. A lost device shows up through the hotplug callback or a NO_DEVICE
 * result; both lead to MarkGone, which broadcasts the change once per successful Open. Close
 * undoes whatever part of Open was done.
 */
#include "platform/devices/usb_pipe_libusb.h"

#include <libusb.h>

#include <cstdio>

#include "platform/core/log.h"
#include "platform/devices/device_change.h"

namespace dev {

namespace {

// A read returns at once when nothing is waiting; this is as long as it
// looks before it says so.
constexpr int kReadWaitMs = 5;
constexpr int kQueryTimeoutMs = 500;

std::string Describe(int rc) {
    return libusb_error_name(rc);
}

std::string IdText(std::uint16_t vendor, std::uint16_t product) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendor, product);
    return text;
}

}  // namespace

UsbPipeLibusb::~UsbPipeLibusb() {
    Close();
}

// Takes exactly four hex digits, a colon and four more: 1a2b:00ff gives 0x1a2b and 0x00ff. A bad
// product part returns false after vendor has been written, so the outputs count only on true.
bool UsbPipeLibusb::ParseId(const std::string& text, std::uint16_t* vendor,
                            std::uint16_t* product) {
    if (text.size() != 9 || text[4] != ':') {
        return false;
    }
    auto hex = [](const std::string& part, std::uint16_t* out) {
        unsigned value = 0;
        for (char c : part) {
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        *out = static_cast<std::uint16_t>(value);
        return true;
    };
    return hex(text.substr(0, 4), vendor) && hex(text.substr(5, 4), product);
}

int UsbPipeLibusb::Open(std::uint16_t vendor, std::uint16_t product) {
    Close();
    const std::string id = IdText(vendor, product);
    if (const int rc = libusb_init(&m_context); rc != 0) {
        logs::Write("usb: libusb did not start: " + Describe(rc));
        m_context = nullptr;
        return -1;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    // A failed listing gives a negative count, which skips the loop. The first match decides: if
    // it does not open, no second device with the same id is tried.
    for (ssize_t i = 0; i < count && m_handle == nullptr; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0 ||
            descriptor.idVendor != vendor || descriptor.idProduct != product) {
            continue;
        }
        if (const int rc = libusb_open(list[i], &m_handle); rc != 0) {
            logs::Write("usb: device " + id + " did not open: " + Describe(rc));
            m_handle = nullptr;
            break;
        }
        // The pipe's own reference: freeing the list below drops one from each device, and
        // OnHotplug later compares against this pointer.
        m_device = libusb_ref_device(list[i]);
    }
    if (list != nullptr) {
        libusb_free_device_list(list, 1);
    }
    if (m_handle == nullptr) {
        if (count >= 0) {
            logs::Write("usb: no device " + id);
        } else {
            logs::Write("usb: devices not listed: " + Describe(static_cast<int>(count)));
        }
        Close();
        return -1;
    }

    // Has to come before the claim, which is when libusb detaches a kernel driver; it reattaches
    // the driver on release. Where the platform does not support this, the call fails and the
    // claim below decides.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    if (const int rc = libusb_claim_interface(m_handle, 0); rc != 0) {
        logs::Write("usb: interface 0 of " + id + " not claimed: " + Describe(rc));
        Close();
        return -1;
    }
    m_claimed = true;

    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(m_device, &config) == 0 && config != nullptr) {
        if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                const bool interrupt =
                    (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
                // The top bit of the address is the direction: 0x81 is IN, 0x02 is OUT. Zero can
                // stand for not found, since endpoint 0 is the control endpoint and is not listed
                // among these descriptors.
                if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0) {
                    if (m_readEndpoint == 0) {
                        m_readEndpoint = ep.bEndpointAddress;
                        m_readInterrupt = interrupt;
                    }
                } else if (m_writeEndpoint == 0) {
                    m_writeEndpoint = ep.bEndpointAddress;
                    m_writeInterrupt = interrupt;
                }
            }
        }
        libusb_free_config_descriptor(config);
    }
    // Also catches a configuration that could not be read, since both addresses are then still 0.
    if (m_readEndpoint == 0 || m_writeEndpoint == 0) {
        logs::Write("usb: interface 0 of " + id + " lacks an IN or an OUT endpoint");
        Close();
        return -1;
    }

    // Without hotplug support, or if the registration fails, the open still succeeds; the loss is
    // then noticed when a transfer or Query reports NO_DEVICE.
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
        libusb_hotplug_callback_handle handle = 0;
        // Called while a transfer runs libusb's events, on the reading thread.
        if (libusb_hotplug_register_callback(
                m_context, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_NO_FLAGS, vendor,
                product, LIBUSB_HOTPLUG_MATCH_ANY,
                [](libusb_context* c, libusb_device* d, libusb_hotplug_event e, void* self) {
                    return OnHotplug(c, d, static_cast<int>(e), self);
                },
                this, &handle) == 0) {
            m_hotplug = handle;
        }
    }
    m_gone = false;
    return 0;
}

int UsbPipeLibusb::OnHotplug(libusb_context* /*context*/, libusb_device* device, int /*event*/,
                             void* self) {
    auto* pipe = static_cast<UsbPipeLibusb*>(self);
    // The registration matches by id, so the departure of a second kit of the same kind arrives
    // here too; only this pipe's device counts.
    if (device == pipe->m_device) {
        pipe->MarkGone();
    }
    return 0;  // stay registered
}

void UsbPipeLibusb::MarkGone() {
    // The exchange lets one caller through, even when the hotplug callback and a failed transfer
    // report the same loss.
    if (!m_gone.exchange(true)) {
        BroadcastDeviceChange(kDeviceTreeChanged);
    }
}

// Works from any stage of Open and does nothing when repeated, as each resource is tested and then
// reset. The order matters: the callback, interface, handle and device reference all depend on the
// context, so libusb_exit comes last.
void UsbPipeLibusb::Close() {
    if (m_context != nullptr && m_hotplug >= 0) {
        libusb_hotplug_deregister_callback(m_context, m_hotplug);
    }
    m_hotplug = -1;
    if (m_handle != nullptr) {
        if (m_claimed) {
            libusb_release_interface(m_handle, 0);
        }
        libusb_close(m_handle);
    }
    m_claimed = false;
    m_handle = nullptr;
    if (m_device != nullptr) {
        libusb_unref_device(m_device);
        m_device = nullptr;
    }
    if (m_context != nullptr) {
        libusb_exit(m_context);
        m_context = nullptr;
    }
    m_readEndpoint = 0;
    m_writeEndpoint = 0;
}

int UsbPipeLibusb::Transfer(std::uint8_t endpoint, bool interrupt, BYTE* data, int n,
                            int timeoutMs) {
    int done = 0;
    // PipeWaitMs gives at least 1; libusb would take 0 as no time limit.
    const int rc =
        interrupt
            ? libusb_interrupt_transfer(m_handle, endpoint, data, n, &done, PipeWaitMs(timeoutMs))
            : libusb_bulk_transfer(m_handle, endpoint, data, n, &done, PipeWaitMs(timeoutMs));
    // A time-out is no failure here: it returns what was moved so far, so an idle read gives 0,
    // while Write sees a count below n and returns -1.
    if (rc == 0 || rc == LIBUSB_ERROR_TIMEOUT) {
        return done;
    }
    if (rc == LIBUSB_ERROR_NO_DEVICE) {
        MarkGone();
    }
    return -1;
}

int UsbPipeLibusb::Read(BYTE* buffer, int size) {
    if (m_handle == nullptr || size <= 0) {
        return -1;
    }
    return Transfer(m_readEndpoint, m_readInterrupt, buffer, size, kReadWaitMs);
}

int UsbPipeLibusb::Write(const BYTE* data, int n) {
    if (m_handle == nullptr || n <= 0) {
        return -1;
    }
    // libusb takes a writable buffer for both directions; it does not write
    // into an OUT transfer's data.
    BYTE copy[256];
    if (n > static_cast<int>(sizeof copy)) {
        return -1;
    }
    std::copy(data, data + n, copy);
    return Transfer(m_writeEndpoint, m_writeInterrupt, copy, n, kWriteTimeoutMs) == n ? 0 : -1;
}

namespace {

// Lives on WaitRead's stack and is filled by the callback, so WaitRead must not return while the
// transfer is pending. The completed field is an int because libusb checks it through an int
// pointer.
struct ReadDone {
    int completed = 0;
    libusb_transfer_status status = LIBUSB_TRANSFER_ERROR;
    int length = 0;
};

void LIBUSB_CALL OnReadDone(libusb_transfer* transfer) {
    auto* done = static_cast<ReadDone*>(transfer->user_data);
    done->status = transfer->status;
    done->length = transfer->actual_length;
    done->completed = 1;
}

}  // namespace

int UsbPipeLibusb::WaitRead(BYTE* buffer, int size) {
    if (m_handle == nullptr || size <= 0) {
        return -1;
    }
    if (m_wakeRequested.exchange(false)) {
        return 0;
    }
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    if (transfer == nullptr) {
        return -1;
    }
    ReadDone done;
    // No time-out: the transfer ends with a packet, a failure or a cancel.
    if (m_readInterrupt) {
        libusb_fill_interrupt_transfer(transfer, m_handle, m_readEndpoint, buffer, size, OnReadDone,
                                       &done, 0);
    } else {
        libusb_fill_bulk_transfer(transfer, m_handle, m_readEndpoint, buffer, size, OnReadDone,
                                  &done, 0);
    }
    if (const int rc = libusb_submit_transfer(transfer); rc != 0) {
        libusb_free_transfer(transfer);
        if (rc == LIBUSB_ERROR_NO_DEVICE) {
            MarkGone();
        }
        return -1;
    }
    bool cancelled = false;
    while (done.completed == 0) {
        // The flag is taken once; the loop then goes on until the callback confirms the end, since
        // a transfer must not be freed while it is active. If a packet finishes first, a wake not
        // yet taken stays for the next call.
        if (!cancelled && m_wakeRequested.exchange(false)) {
            libusb_cancel_transfer(transfer);
            cancelled = true;
        }
        // Returns when an event was handled, another thread's event handling
        // ended, or Wake() interrupted it.
        libusb_handle_events_completed(m_context, &done.completed);
    }
    libusb_free_transfer(transfer);
    switch (done.status) {
        case LIBUSB_TRANSFER_COMPLETED:
        case LIBUSB_TRANSFER_CANCELLED:
        case LIBUSB_TRANSFER_TIMED_OUT:
            // A cancelled transfer normally carries 0 bytes, which is the result for a wake; bytes
            // that arrived before the cancel are still delivered.
            return done.length;
        case LIBUSB_TRANSFER_NO_DEVICE:
            MarkGone();
            return -1;
        default:
            return -1;
    }
}

void UsbPipeLibusb::Wake() {
    // Set before the interrupt, so that the waiting loop finds the flag when its event handling
    // returns.
    m_wakeRequested = true;
    if (m_context != nullptr) {
        libusb_interrupt_event_handler(m_context);
    }
}

PipeQuery UsbPipeLibusb::Query(UsbPipeId pipe) {
    if (m_handle == nullptr) {
        return PipeQuery::kInvalid;
    }
    if (m_gone) {
        return PipeQuery::kFailed;
    }
    // The endpoint's status: answered only while the device is there.
    const std::uint8_t endpoint = pipe == UsbPipeId::kWrite ? m_writeEndpoint : m_readEndpoint;
    unsigned char status[2] = {};
    constexpr std::uint8_t kRequestType = static_cast<std::uint8_t>(LIBUSB_ENDPOINT_IN) |
                                          static_cast<std::uint8_t>(LIBUSB_REQUEST_TYPE_STANDARD) |
                                          static_cast<std::uint8_t>(LIBUSB_RECIPIENT_ENDPOINT);
    const int rc =
        libusb_control_transfer(m_handle, kRequestType, LIBUSB_REQUEST_GET_STATUS, 0, endpoint,
                                status, sizeof status, PipeWaitMs(kQueryTimeoutMs));
    // Only the full two-byte answer counts as ready; a stall, time-out or short reply gives
    // kFailed without marking the kit as gone.
    if (rc == static_cast<int>(sizeof status)) {
        return PipeQuery::kReady;
    }
    if (rc == LIBUSB_ERROR_NO_DEVICE) {
        MarkGone();
    }
    return PipeQuery::kFailed;
}

}  // namespace dev
