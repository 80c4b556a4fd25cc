#include "platform/gui/video_wnd.h"

#include <cstring>
#include <mutex>

#include "platform/gui/client_dc.h"
#include "platform/gui/paint_dc.h"

namespace {

// Posted to the window when a picture is waiting; never more than one queued.
constexpr UINT kMsgFrame = WM_USER + 0x7F00;

}  // namespace

// The newest picture, handed from the player's thread to the window's.
struct VideoWnd::Mailbox {
    std::mutex mutex;
    QImage frame;
    bool posted = false;
    HWND hwnd = nullptr;
};

VideoWnd::VideoWnd() : m_mailbox(std::make_shared<Mailbox>()) {
    SetBackgroundColor(0x000000);
}

VideoWnd::~VideoWnd() {
    Close();
}

bool VideoWnd::Create(Wnd* parent, const RECT& rect, DWORD style, UINT id, DWORD exStyle,
                      const std::string& text) {
    m_player = media::CreatePlayer();
    if (!m_player || !Wnd::Create(parent, rect, style, id, exStyle, text)) {
        m_player.reset();
        return false;
    }
    {
        std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->hwnd = GetSafeHwnd();
    }
    // The output holds the mailbox, not the window: a picture that comes
    // after the window has gone is posted to a dead handle and dropped.
    m_player->SetVideoOutput([box = m_mailbox](const MediaPlayer::VideoFrame& f) {
        std::lock_guard lock(box->mutex);
        if (box->frame.width() != f.width || box->frame.height() != f.height) {
            box->frame = QImage(f.width, f.height, QImage::Format_RGB32);
        }
        for (int y = 0; y < f.height; ++y) {
            std::memcpy(box->frame.scanLine(y), f.pixels + std::size_t(y) * f.stride,
                        std::size_t(f.width) * 4);
        }
        if (!box->posted && box->hwnd != nullptr) {
            box->posted = msg::PostMessage(box->hwnd, kMsgFrame, 0, 0);
        }
    });
    return true;
}

int VideoWnd::Open(const std::filesystem::path& path) {
    if (!m_player) {
        return MediaPlayer::kErrNotOpen;
    }
    const int rc = m_player->Open(path);
    // The first picture came with the opening; show it at once.
    ShowLatestFrame();
    return rc;
}

void VideoWnd::Close() {
    if (m_player) {
        m_player->Close();
    }
}

int VideoWnd::Play() {
    return m_player ? m_player->Play() : MediaPlayer::kErrNotOpen;
}

long VideoWnd::GetPosition() {
    return m_player ? m_player->GetPosition() : 0;
}

long VideoWnd::GetEnd() {
    return m_player ? m_player->GetEnd() : 0;
}

LRESULT VideoWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgFrame) {
        ShowLatestFrame();
        return 0;
    }
    return Wnd::WindowProc(message, wParam, lParam);
}

void VideoWnd::OnDestroy() {
    // The player's thread stops before the window goes.
    Close();
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->hwnd = nullptr;
}

void VideoWnd::ShowLatestFrame() {
    {
        std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->posted = false;
        if (m_mailbox->frame.isNull()) {
            return;
        }
        m_picture.Attach(m_mailbox->frame.copy());
    }
    if (!GetSafeHwnd()) {
        return;
    }
    // The window takes the video's size, as the system's video window does.
    if (width() != m_picture.Width() || height() != m_picture.Height()) {
        MoveWindow(x(), y(), m_picture.Width(), m_picture.Height(), false);
    }
    ClientDc dc(this);
    DrawPicture(&dc);
}

void VideoWnd::DrawPicture(Dc* dc) {
    Dc memory;
    memory.CreateCompatibleDC(nullptr);
    memory.SelectObject(&m_picture);
    dc->BitBlt(0, 0, m_picture.Width(), m_picture.Height(), &memory, 0, 0, SRCCOPY);
}

bool VideoWnd::OnEraseBkgnd(Dc* dc) {
    // The picture covers the window once there is one.
    return m_picture.IsNull() ? Wnd::OnEraseBkgnd(dc) : true;
}

void VideoWnd::OnPaint() {
    PaintDc dc(this);
    if (!m_picture.IsNull()) {
        DrawPicture(&dc);
    }
}
