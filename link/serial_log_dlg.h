#pragma once
// The link monitor: every frame in hex and the link's error lines go to
// "SerialLog.txt" in the program folder and, at log level 2, to the monitor
// window's list, which keeps its last 400 to 500 lines.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

class ILinkMonitorView;

class CSerialLogDlg {
public:
    static constexpr const char* kFileName = "SerialLog.txt";
    // Past this many lines the list drops its first kDropLines.
    static constexpr int kMaxLines = 500;
    static constexpr int kDropLines = 100;
    static constexpr int kLeft = 0;
    static constexpr int kTop = 80;

    // Creates "SerialLog.txt" in the program folder empty (an existing one is truncated) and the
    // window through the link's user interface, if there is one. Without the
    // file the window still works; without the window the file does.
    CSerialLogDlg();
    // Tests hand in their own view (may be null).
    explicit CSerialLogDlg(std::unique_ptr<ILinkMonitorView> view);
    virtual ~CSerialLogDlg();
    CSerialLogDlg(const CSerialLogDlg&) = delete;
    CSerialLogDlg& operator=(const CSerialLogDlg&) = delete;

    // Places the window at (0, 80) and shows it.
    void Show();
    // Any thread: text to the file, and at level 2 or more to the window.
    void AddLog(const std::string& text, int level);
    void SetModel(const std::string& text);

    bool HasFile() const { return m_file != nullptr; }
    // Lines the window's list holds, counted as an edit control counts them
    // (the open line after the last line break included).
    int WindowLineCount();

private:
    void OpenFile();

    std::mutex m_lock;
    std::FILE* m_file = nullptr;
    std::unique_ptr<ILinkMonitorView> m_view;
    int m_breaks = 0;  // line breaks in the window's list
};
