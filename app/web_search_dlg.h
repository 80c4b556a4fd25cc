#pragma once
// The web search: a keyword, sent to the chosen search service's result page
// in the default browser.
#include <string>

#include "platform/gui/bitmap_button.h"
#include "ui/skin_edit.h"
#include "ui/skinned_dialog.h"

class CWebSearchDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 908;
    static constexpr UINT kKeywordLabelId = 1094;
    static constexpr UINT kKeywordPlaceId = 1095;
    static constexpr int kKeywordLimit = 30;

    CWebSearchDlg();

    // The stored prefix of the chosen service followed by the encoded
    // keyword. False (and nothing to open) when the prefix is no http or
    // https address.
    static bool BuildSearchUrl(const std::string& keyword, std::string& url);
    // Code-page bytes to a query value: double-byte characters and every
    // byte outside the plain printable ASCII as "%xx", a space as "+", and
    // the characters that delimit a query escaped too.
    static std::string EncodeKeyword(const std::string& keyword);

    CSkinEdit& GetKeywordField() { return m_keywordField; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    BOOL PaintBackground(Dc* dc) override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    CSkinEdit m_keywordField;
    BitmapButton m_searchButton;
    BitmapButton m_cancelButton;
    Font m_labelFont;
};
