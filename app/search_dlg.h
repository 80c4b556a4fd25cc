#pragma once
// The "Disc Library Search" condition dialog: the medium, the kind of item
// and a keyword, checked in that order before the search object takes them.
// Media that have no database are greyed.
#include <string>

#include "platform/gui/bitmap_button.h"
#include "platform/gui/font.h"
#include "ui/drop_down_edit3.h"
#include "ui/skinned_dialog.h"

class CDbSearch;

class CSearchDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 840;
    static constexpr UINT kSearchId = 1076;
    static constexpr int kKeywordLimit = 100;
    // Messages of the string table.
    static constexpr UINT kNoDatabaseText = 63151;
    static constexpr UINT kSetMediaText = 61345;
    static constexpr UINT kSetItemText = 61346;
    static constexpr UINT kSetKeywordText = 61347;

    explicit CSearchDlg(CDbSearch* search);

    CDropDownEdit3& GetMediaField() { return m_mediaField; }
    CDropDownEdit3& GetItemField() { return m_itemField; }
    CDropDownEdit3& GetKeywordField() { return m_keywordField; }
    int GetCdFlags() const { return m_cdFlags; }
    int GetMdFlags() const { return m_mdFlags; }
    int GetFileFlag() const { return m_fileFlag; }
    BOOL HasNoDatabase() const { return m_noDatabase; }
    void OnSearch();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    BOOL PaintBackground(Dc* dc) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    CDropDownEdit3 m_mediaField;
    CDropDownEdit3 m_itemField;
    CDropDownEdit3 m_keywordField;
    CDbSearch* m_search;
    int m_media = 0;
    int m_item = 0;
    std::string m_keyword;
    BOOL m_noDatabase = FALSE;
    int m_cdFlags = 0;
    int m_mdFlags = 0;
    int m_fileFlag = 0;
    Font m_labelFont;
    BitmapButton m_searchButton;
    BitmapButton m_cancelButton;
};
