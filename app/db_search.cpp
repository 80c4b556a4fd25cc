/*
 * Runs a search in two steps: a modal dialog for the conditions, then, on IDOK, a result window
 * filled from them. m_media, m_item and m_keyword carry the conditions between the steps;
 * SetConditions writes them and ShowResults reads them.
 */
#include "app/db_search.h"

#include "app/search_dlg.h"
#include "app/search_result_dlg.h"

const std::vector<std::string>& SearchMediaNames() {
    static const std::vector<std::string> names = {"CD", "MD", "FILE MEDIA", "ALL", "PC CD"};
    return names;
}

const std::vector<std::string>& SearchItemNames() {
    static const std::vector<std::string> names = {"GENRE", "ARTIST NAME", "DISC NAME",
                                                   "TRACK NAME", "ALL"};
    return names;
}

CDbSearch::CDbSearch(Wnd* owner) : m_owner(owner) {}

CDbSearch::~CDbSearch() = default;

void CDbSearch::Run() {
    if (AskConditions() == IDOK) {
        ShowResults();
    }
}

int CDbSearch::AskConditions() {
    auto dialog = std::make_unique<CSearchDlg>(this);
    if (m_owner) {
        m_owner->EnableWindow(false);
    }
    const int result = dialog->DoModal();
    if (m_owner) {
        m_owner->EnableWindow(true);
    }
    // Every result other than IDOK counts as a cancel, so Run then shows nothing.
    return result == IDOK ? IDOK : IDCANCEL;
}

void CDbSearch::SetConditions(int media, int item, const std::string& keyword) {
    m_media = media;
    m_item = item;
    m_keyword = keyword;
}

void CDbSearch::ShowResults() {
    if (m_result && m_result->IsOpen()) {
        m_result->FillResults(m_media, m_item, m_keyword);
        m_result->ShowWindow(SW_SHOWNORMAL);
        return;
    }
    // The closed window is freed before the new one is built; the assignment alone would build the
    // new one first.
    m_result.reset();
    m_result = std::make_unique<CSearchResultDlg>(nullptr, m_media, m_item, m_keyword);
    if (!m_result->Open()) {
        m_result.reset();
    }
}
