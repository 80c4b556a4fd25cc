#pragma once
// The property dialog of one disc or one music file: the artist, the URL
// and the genre of a database record, edited in the caller's buffer. Enter
// never closes it; Backspace or Delete in the genre field clears the genre.
#include <memory>

#include "platform/gui/bitmap_button.h"
#include "ui/genre_combo.h"
#include "ui/skin_edit.h"
#include "ui/skinned_dialog.h"

class CGenreTable;
struct DiscRecord;

class CDiscInfoDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 909;
    static constexpr int kArtistLimit = 100;
    static constexpr int kUrlLimit = 60;
    static constexpr int kNoGenre = 255;

    // record may be null; it is edited in place on OK. isDisc 0 is a music
    // file.
    CDiscInfoDlg(DiscRecord* record, Wnd* parent, int isDisc);
    ~CDiscInfoDlg() override;

    CSkinEdit& GetArtistField() { return m_artist; }
    CSkinEdit& GetUrlField() { return m_url; }
    CGenreCombo& GetGenreField() { return m_genre; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateKey(UINT message, UINT vk) override;
    BOOL PaintBackground(Dc* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    RECT FieldRect(UINT placeholder) const;

    int m_isDisc;
    CSkinEdit m_artist;
    CSkinEdit m_url;
    CGenreCombo m_genre;
    BitmapButton m_ok;
    BitmapButton m_cancel;
    DiscRecord* m_record;
    std::unique_ptr<CGenreTable> m_genres;
};
