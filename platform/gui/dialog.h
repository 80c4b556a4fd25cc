#pragma once
// Dialogs built from a template: modal (DoModal returns the code given to
// EndDialog; the owner is disabled meanwhile) or modeless. Enter presses the
// default button, Esc cancels; WM_CLOSE cancels.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/dialog_template.h"
#include "platform/gui/font.h"
#include "platform/gui/wnd.h"

class Dialog : public Wnd {
public:
    explicit Dialog(UINT templateId, Wnd* parent = nullptr);
    ~Dialog() override;

    virtual int DoModal();
    // Modeless: created (and shown when the template says WS_VISIBLE).
    bool CreateModeless(Wnd* parent = nullptr);
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }
    UINT GetTemplateId() const { return m_templateId; }
    // A template made by code instead of the resources.
    void SetTemplate(const DialogTemplate& t) { m_ownTemplate = t; }

    // Makes the template's control id with this object (of the control's
    // class, or derived from it) instead of a plain one. Call before
    // creation; not owned.
    void BindControl(UINT id, Wnd* control);

    void SetDlgItemText(UINT id, const std::string& text);
    std::string GetDlgItemText(UINT id) const;
    void SetDlgItemInt(UINT id, int value);
    int GetDlgItemInt(UINT id) const;
    void CheckDlgButton(UINT id, int check);
    UINT IsDlgButtonChecked(UINT id) const;
    void CheckRadioButton(UINT first, UINT last, UINT check);
    void SetDefID(UINT id);
    UINT GetDefID() const { return m_defId; }
    // The font of the template, given to every control.
    const Font& GetDialogFont() const { return m_font; }
    // The base units of the template's font; dialog units to pixels.
    DialogBaseUnits GetDialogBaseUnits() const { return m_units; }
    void MapDialogRect(RECT* rect) const { *rect = ::MapDialogRect(*rect, m_units); }
    // The base units a font gives a dialog: the average width of its letters
    // and its height.
    static DialogBaseUnits BaseUnitsOf(const Font& font);

    // Custom control classes named in templates.
    using ControlFactory = std::function<Wnd*()>;
    static void RegisterControlClass(const std::string& name, ControlFactory factory);
    // Tests: runs (from the dialog's own loop) whenever a modal dialog has
    // been shown; nullptr removes it.
    static void SetModalHook(std::function<void(Dialog&)> hook);

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateKey(UINT message, UINT vk) override;
    void OnClose() override;

private:
    bool Build(Wnd* owner);
    Wnd* MakeControl(const DlgItemTemplate& item);

    UINT m_templateId;
    Wnd* m_parent;
    std::optional<DialogTemplate> m_ownTemplate;
    std::map<UINT, Wnd*> m_bound;
    std::vector<std::unique_ptr<Wnd>> m_owned;
    Font m_font;
    DialogBaseUnits m_units;
    UINT m_defId = IDOK;
    bool m_modal = false;
    bool m_ended = false;
    int m_result = 0;
};
