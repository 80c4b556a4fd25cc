#pragma once
// The About box: a caption-less picture (the title picture with the program
// and interface kit versions) that any left click closes. Opened with Ctrl
// held it also runs the hidden picture show in the picture's top right.
#include <memory>
#include <string>

#include "platform/core/types.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/dialog.h"

class CAboutPictureShow;

class CAboutDlg : public Dialog {
public:
    static constexpr UINT kTemplate = 100;
    static constexpr UINT kTitleBitmap = 400;
    static constexpr UINT kPictureStrip = 553;
    static constexpr UINT_PTR kShowTimer = 100;
    static constexpr UINT kShowIntervalMs = 2000;
    static constexpr RECT kShowDestination{312, 42, 392, 82};

    explicit CAboutDlg(Wnd* parent = nullptr);
    ~CAboutDlg() override;

    // "Ver 1.05E   PORT-SET Ver h.l": the program's version and the kit's
    // firmware version (high byte, low byte).
    static std::string VersionLine(WORD kitVersion);

    bool IsShowRunning() const { return m_showRunning != 0; }
    const CAboutPictureShow* GetPictureShow() const { return m_show.get(); }

protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    Bitmap m_title;
    int m_showRunning = 0;
    std::unique_ptr<CAboutPictureShow> m_show;
    Bitmap m_strip;
};
