#pragma once
// The band list of a tuner window: one 32-pixel row per band the tuner has
// (FM, AM, SW ...) with its number, picture and name, the current band in
// the selected colours. A double click switches the tuner to that band.
#include <QImage>

#include "platform/gui/font.h"
#include "windows/disc_list_pane.h"

class CComponentList;

class CTunerBandPane : public CDiscListPane {
public:
    static constexpr UINT kBandPicture = 606;
    static constexpr DWORD kCurrentBand = 0x800;

    CTunerBandPane(int kind, Wnd* owner, int flags);
    ~CTunerBandPane() override;

    void OnLButtonDown(UINT flags, int x, int y) override;
    void DrawRow(int row, Dc* dc, const RECT* rect) override;
    void Create() override;
    // 23 creates again and draws, 22 draws.
    void OnUpdateHint(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void UpdateRowCount() override;

    // The band code of a row; -1 outside the bands.
    int GetBandCode(int row) const;

protected:
    void GetRowTitles(int row, std::string* first, std::string* second) override;
    // Every band shows the one band picture, cut square and shrunk to the box.
    bool GetRowPicture(int row, QImage* out) override;

private:
    CComponentList* ComponentList() const;

    QImage m_picture;
    bool m_pictureLoaded = false;
};
