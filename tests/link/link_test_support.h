#pragma once
// Helpers shared by the link tests: a transport the test drives by hand, a
// monitor view that records, a message box seam that records, a notify
// window that collects what was posted, and a working folder of its own.
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "link/comm_driver.h"
#include "link/link_monitor_view.h"
#include "link/link_transport.h"
#include "link/link_ui.h"
#include "link/packet_queue.h"
#include "platform/core/messages.h"

namespace linktest {

using Bytes = std::vector<BYTE>;

// Frames put in by the test come out of Receive (the receive thread is told
// of each, as a read thread tells it); what the driver sends is kept.
class FakeTransport : public CLinkTransport {
public:
    // The codes of the real transports.
    static constexpr int kSerialWriteError = -10304;
    static constexpr int kUsbWriteError = -10404;
    explicit FakeTransport(bool usb = false, std::shared_ptr<std::vector<Bytes>> log = nullptr)
        : m_usb(usb), m_log(std::move(log)) {
        ++Alive();
    }
    ~FakeTransport() override { --Alive(); }
    int Send(const BYTE* frame, int length) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.emplace_back(frame, frame + length);
        if (m_log) {
            m_log->emplace_back(frame, frame + length);
        }
        return 0;
    }
    int WriteError() const override { return m_usb ? kUsbWriteError : kSerialWriteError; }
    int Receive(BYTE* buffer) override { return m_incoming.Pop(buffer, CPacketQueue::kAnyKey, 0); }
    int Close() override {
        ++m_closes;
        return 0;
    }
    void ResetLink() override { ++m_resets; }
    bool IsUsb() const override { return m_usb; }
    int GetPipeState() override { return m_pipeState; }

    void Incoming(const Bytes& frame) {
        m_incoming.Push(frame.data(), static_cast<int>(frame.size()));
        NotifyReceived();
    }
    std::vector<Bytes> Sent() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }
    static std::atomic<int>& Alive() {
        static std::atomic<int> alive{0};
        return alive;
    }

    std::atomic<int> m_closes{0};
    std::atomic<int> m_resets{0};
    std::atomic<int> m_pipeState{3};

private:
    bool m_usb;
    std::shared_ptr<std::vector<Bytes>> m_log;  // outlives the transport
    CPacketQueue m_incoming;
    std::mutex m_lock;
    std::vector<Bytes> m_sent;
};

// Installs a factory that hands out FakeTransports and remembers the last.
class FakeFactory {
public:
    explicit FakeFactory(bool usb = false, int failWith = 0) {
        CommDriver::SetTransportFactory([this, usb, failWith](int port, int* result) {
            *result = 0;
            if ((port < 1 || port > 4) && port != CommDriver::kPortUsb) {
                return std::unique_ptr<CLinkTransport>();
            }
            ++m_opens;
            if (failWith != 0) {
                *result = failWith;
                return std::unique_ptr<CLinkTransport>();
            }
            auto t = std::make_unique<FakeTransport>(usb, m_sentLog);
            m_last = t.get();
            return std::unique_ptr<CLinkTransport>(std::move(t));
        });
    }
    ~FakeFactory() { CommDriver::SetTransportFactory({}); }
    FakeTransport* m_last = nullptr;
    int m_opens = 0;
    // Everything any of its transports sent (read after the driver closed).
    std::shared_ptr<std::vector<Bytes>> m_sentLog = std::make_shared<std::vector<Bytes>>();
};

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

inline void PrintTo(const Posted& p, std::ostream* os) {
    *os << "{WM_USER+" << (p.message - WM_USER) << ", 0x" << std::hex << p.wParam << ", 0x"
        << p.lParam << std::dec << "}";
}

// The notify window: collects messages when the test pumps.
class NotifyWindow {
public:
    NotifyWindow()
        : m_target([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
              m_got.push_back({m, w, l});
              return 0;
          }) {}
    HWND Handle() const { return m_target.Handle(); }
    // Dispatches what is pending and hands it over.
    std::vector<Posted> Take() {
        msg::GetPump().DispatchPending();
        std::vector<Posted> out;
        out.swap(m_got);
        return out;
    }

private:
    std::vector<Posted> m_got;
    msg::QueueTarget m_target;
};

class RecordingView : public ILinkMonitorView {
public:
    struct Log {
        std::mutex lock;
        std::vector<std::string> lines;  // the list, one entry per line
        std::string pending;
        int shownX = -1, shownY = -1;
        std::string model;
        int deletes = 0;
    };
    explicit RecordingView(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void ShowAt(int x, int y) override {
        std::lock_guard<std::mutex> g(m_log->lock);
        m_log->shownX = x;
        m_log->shownY = y;
    }
    void AppendText(const std::string& text) override {
        std::lock_guard<std::mutex> g(m_log->lock);
        for (char c : text) {
            if (c == '\n') {
                m_log->lines.push_back(m_log->pending);
                m_log->pending.clear();
            } else if (c != '\r') {
                m_log->pending += c;
            }
        }
    }
    void DeleteFirstLines(int count) override {
        std::lock_guard<std::mutex> g(m_log->lock);
        ++m_log->deletes;
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(count), m_log->lines.size());
        m_log->lines.erase(m_log->lines.begin(), m_log->lines.begin() + static_cast<long>(n));
    }
    void SetModel(const std::string& text) override {
        std::lock_guard<std::mutex> g(m_log->lock);
        m_log->model = text;
    }

private:
    std::shared_ptr<Log> m_log;
};

// Records message boxes and monitor windows; installed for its lifetime.
class RecordingUi : public ILinkUi {
public:
    RecordingUi() { SetLinkUi(this); }
    ~RecordingUi() override { SetLinkUi(nullptr); }
    int MessageBox(const std::string& text, UINT style) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_boxes.push_back({text, style});
        return IDOK;
    }
    std::unique_ptr<ILinkMonitorView> CreateMonitorView() override {
        return std::make_unique<RecordingView>(m_view);
    }
    int RunPortDialog(CSerialPortDlg&) override { return IDOK; }
    std::vector<std::pair<std::string, UINT>> Boxes() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_boxes;
    }
    std::shared_ptr<RecordingView::Log> m_view = std::make_shared<RecordingView::Log>();

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, UINT>> m_boxes;
};

// Runs the test in a fresh folder ("SerialLog.txt" goes into the current one).
class ScratchFolder {
public:
    ScratchFolder() {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() /
                ("tessaly-link-" + std::to_string(::getpid()) + "-" + std::to_string(Next()++));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        // The program folder too, where the link monitor writes its log.
        if (const char* home = std::getenv("TESSALY_HOME")) {
            m_oldHome = home;
        }
        ::setenv("TESSALY_HOME", m_dir.c_str(), 1);
    }
    ~ScratchFolder() {
        if (m_oldHome) {
            ::setenv("TESSALY_HOME", m_oldHome->c_str(), 1);
        } else {
            ::unsetenv("TESSALY_HOME");
        }
        std::filesystem::current_path(m_old);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::filesystem::path& Path() const { return m_dir; }

private:
    static int& Next() {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_old, m_dir;
    std::optional<std::string> m_oldHome;
};

}  // namespace linktest
