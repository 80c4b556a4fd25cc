#pragma once
// The list view in report mode ("SysListView32"): columns, rows with a data
// word, sorting by a callback, grid lines, full-row selection and an image
// list cut from a strip bitmap. Notifications arrive as WM_NOTIFY.
#include <string>
#include <vector>

#include <QImage>

#include "platform/gui/control.h"

class Bitmap;
class QTreeWidget;

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    int code = 0;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
};

enum : int {
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    LVN_ITEMCHANGED = -101,
    LVN_COLUMNCLICK = -108,
    LVCFMT_LEFT = 0,
    LVCFMT_RIGHT = 1,
    LVCFMT_CENTER = 2,
    LVNI_ALL = 0,
    LVNI_SELECTED = 2,
    LVIS_SELECTED = 2,
    LVIS_FOCUSED = 1,
};
enum : DWORD { LVS_EX_GRIDLINES = 0x01, LVS_EX_FULLROWSELECT = 0x20 };

using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

class ListView : public Control {
public:
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT,
                     int width = -1);
    int InsertItem(int index, const std::string& text, int image = -1);
    bool SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    bool SetItemData(int item, std::uintptr_t data);
    std::uintptr_t GetItemData(int item) const;
    bool SetItemImage(int item, int image);
    int GetItemCount() const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    // The next item after start (-1: from the top) with the flags.
    int GetNextItem(int start, int flags) const;
    bool SetItemState(int item, UINT state, UINT mask);
    bool EnsureVisible(int item);
    bool SortItems(PFNLVCOMPARE compare, LPARAM param);
    DWORD SetExtendedStyle(DWORD style);
    int GetColumnWidth(int column) const;
    // The list's background, its texts' background and their colour.
    void SetBkColor(COLORREF colour);
    void SetTextBkColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    // Images are cells of cellWidth across the strip, copied.
    void SetImageList(const Bitmap* strip, int cellWidth);

protected:
    QWidget* CreateInner() override;

private:
    void SendNotify(int code, int item, int subItem = 0);

    QTreeWidget* m_tree = nullptr;
    std::vector<QImage> m_images;
    DWORD m_exStyle = 0;
    bool m_quiet = false;
};
