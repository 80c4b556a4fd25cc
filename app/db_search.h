#pragma once
// The disc database search of one component window: it asks for the
// conditions (offering the last ones again) and shows the results in its own
// result window, which it reuses while that is open.
#include <memory>
#include <string>
#include <vector>

class CSearchResultDlg;
class Wnd;

// The texts of the media codes 1-5 and the item codes 1-5, at code - 1.
const std::vector<std::string>& SearchMediaNames();
const std::vector<std::string>& SearchItemNames();

class CDbSearch {
public:
    static constexpr int kNone = 255;

    explicit CDbSearch(Wnd* owner);
    virtual ~CDbSearch();
    CDbSearch(const CDbSearch&) = delete;
    CDbSearch& operator=(const CDbSearch&) = delete;

    void Run();
    // IDOK when the user asked for a search.
    int AskConditions();
    void ShowResults();

    void SetConditions(int media, int item, const std::string& keyword);
    int GetMedia() const { return m_media; }
    int GetItem() const { return m_item; }
    const std::string& GetKeyword() const { return m_keyword; }
    CSearchResultDlg* GetResultWindow() const { return m_result.get(); }

private:
    Wnd* m_owner;
    std::unique_ptr<CSearchResultDlg> m_result;
    int m_media = kNone;
    int m_item = kNone;
    std::string m_keyword;
};
