#include "link/serial_log_dlg.h"

#include <algorithm>
#include <filesystem>

#include "link/link_monitor_view.h"
#include "link/link_ui.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"

CSerialLogDlg::CSerialLogDlg() {
    OpenFile();
    if (ILinkUi* ui = GetLinkUi()) {
        m_view = ui->CreateMonitorView();
    }
}

CSerialLogDlg::CSerialLogDlg(std::unique_ptr<ILinkMonitorView> view) : m_view(std::move(view)) {
    OpenFile();
}

CSerialLogDlg::~CSerialLogDlg() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

void CSerialLogDlg::OpenFile() {
    // In the program folder, where the system's other files are, not in
    // whatever folder the program happened to be started from.
    const std::filesystem::path path = folders::ProgramFolder() / kFileName;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        logs::Write("link monitor: cannot create " + path.string());
    }
}

void CSerialLogDlg::Show() {
    if (m_view) {
        m_view->ShowAt(kLeft, kTop);
    }
}

void CSerialLogDlg::AddLog(const std::string& text, int level) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), m_file);
        // Kept on disk at once: the log is read when something went wrong.
        std::fflush(m_file);
    }
    if (level < 2 || !m_view) {
        return;
    }
    if (m_breaks + 1 > kMaxLines) {
        m_view->DeleteFirstLines(kDropLines);
        m_breaks -= kDropLines;
    }
    m_view->AppendText(text);
    m_breaks += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void CSerialLogDlg::SetModel(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_view) {
        m_view->SetModel(text);
    }
}

int CSerialLogDlg::WindowLineCount() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_view ? m_breaks + 1 : 0;
}
