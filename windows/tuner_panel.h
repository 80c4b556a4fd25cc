#pragma once
// The tuner window's buttons over the source panel's button area: Reload
// (compares the PC's preset data with the tuner's), Edit (the preset memory
// dialog), BAND (the next band, then the window is built again on it), the
// two preset arrows and the Internet search. Five of them grey while a
// recording registration runs; a press on the panel outside the buttons
// drags the window.
#include <array>
#include <memory>
#include <string>

#include "platform/core/types.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"
#include "ui/skin_part.h"

class CDocView;
class ToolTip;
struct CUpdateHint;

class CTunerPanel : public CComponentPane {
public:
    static constexpr int kButtonCount = 10;
    // The size of the transport panel's array of parts.
    static constexpr int kPartCount = 39;
    static constexpr int kBackgroundBitmap = 2239;
    // Button codes.
    static constexpr int kReload = 0;
    static constexpr int kEdit = 1;
    static constexpr int kBand = 2;
    static constexpr int kPresetDown = 3;
    static constexpr int kPresetUp = 4;
    static constexpr int kDbSearch = 5;
    static constexpr int kWebSearch = 6;
    static constexpr int kNoButton = 255;
    static constexpr int kFunctionTuner = 2;
    static constexpr int kSettleMs = 100;
    static constexpr UINT kWebSearchDialog = 908;

    struct Button {
        int code;
        UINT tooltip;
        int x;
        int y;
        int sheetX;
        int width;
        int height;
    };
    static const std::array<Button, kButtonCount> kButtons;

    CTunerPanel(int kind, Wnd* owner, int flags);
    ~CTunerPanel() override;

    // The window's tuner display panel and the buttons.
    void Draw(Dc* dc) override;

    void SetRect(const RECT& rect) { m_rect = rect; }
    const RECT& GetRect() const { return m_rect; }
    // Sets the buttons up, with their backgrounds and tools.
    void Init();
    void LoadBackgrounds();
    // Every shown button enabled and unchecked, with its tool.
    void UpdateButtons();
    void LayoutButtons();
    void LayoutBottomButtons();
    // -1 when the button stands there already (or is hidden), else 0.
    int MoveButton(int code, int x, int y);
    void DrawButtons(Dc* dc);
    // 1 + the code of the shown button under the point; 0 none.
    int HitTest(POINT pt) const;
    void OnLButtonDown(UINT flags, int x, int y);
    void OnHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);
    // The text of a tool id of this panel; false for another id.
    bool GetToolText(UINT id, std::string& text) const;
    // Removes the tools; the view calls it before it deletes the panel.
    void CleanUp();

    void DisableButton(int code, Dc* dc);
    void EnableButton(int code, Dc* dc);
    void DrawButton(int code);
    RECT GetButtonRect(int code) const { return m_parts[static_cast<size_t>(code)].GetRect(); }
    const CSkinPart& GetButton(int code) const { return m_parts[static_cast<size_t>(code)]; }
    BOOL IsButtonShown(int code) const;
    // 0 for the kinds 2, 3, 4 and 7, 2 for the others.
    int GetLayoutColumn() const;

    int OpenPresetMemory();
    int OpenWebSearch();
    void OpenDbSearch();

private:
    UINT ToolId(int code) const;
    void AddButtonTool(int code);
    void RemoveButtonTool(int code);
    RECT SourceRect() const;
    // The press loop: the code of the button released on, kNoButton when
    // the cursor left it.
    int TrackPress(int code);
    void RunButton(int code);
    void SetButtonsEnabled(int first, int last, bool enabled);
    static int CurrentFunction();

    std::array<CSkinPart, kPartCount> m_parts;
    std::unique_ptr<ToolTip> m_toolTip;
    const std::array<Button, kButtonCount>* m_table = &kButtons;
    RECT m_rect{};
    // Expires with the panel: a press pumps, and BAND deletes the panel.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
