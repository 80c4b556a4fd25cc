#pragma once
// Hands a disc's titles to an outside label-printing program and starts it,
// and exports a disc's track list as CSV. The chosen program kind lives in
// the profile ("PrintApp", "SelectApp").
class CLabelPrinter {
public:
    // Program kinds.
    static constexpr int kGlintmark = 3;
    static constexpr int kStickerAtelier = 5;
    static constexpr int kAOne = 6;
    static constexpr int kHisago = 7;

    // Reads the chosen kind and keeps it only when that program is
    // installed; otherwise the highest installed kind, or the label maker.
    CLabelPrinter();
    virtual ~CLabelPrinter();  // writes the chosen kind back
    CLabelPrinter(const CLabelPrinter&) = delete;
    CLabelPrinter& operator=(const CLabelPrinter&) = delete;

    int GetSelectedApp() const { return m_kind; }
    void SetSelectedApp(int kind) { m_kind = kind; }
    // Whether the program of the kind is there. The programs' locations are
    // not read yet, so none is.
    virtual bool IsAppInstalled(int kind) const;

private:
    int m_kind = kGlintmark;
};
