#pragma once
// A child window that plays a video file (the media control interface's
// window): opened paused at its first picture, it takes the video's size and
// shows each picture as the player reaches it. The pictures arrive on the
// player's thread and are drawn on the window's own.
#include <filesystem>
#include <memory>

#include "platform/devices/media_player.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/wnd.h"

class VideoWnd : public Wnd {
public:
    VideoWnd();
    ~VideoWnd() override;

    // Fails when no player can be made for the window.
    bool Create(Wnd* parent, const RECT& rect, DWORD style, UINT id = 0, DWORD exStyle = 0,
                const std::string& text = {}) override;
    // 0, or the player's error (the window then stays empty).
    int Open(const std::filesystem::path& path);
    void Close();
    int Play();
    long GetPosition();
    long GetEnd();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    bool OnEraseBkgnd(Dc* dc) override;
    void OnPaint() override;

private:
    struct Mailbox;
    void ShowLatestFrame();
    void DrawPicture(Dc* dc);

    std::unique_ptr<MediaPlayer> m_player;
    std::shared_ptr<Mailbox> m_mailbox;
    Bitmap m_picture;  // the one shown now
};
