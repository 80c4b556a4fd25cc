#pragma once
// The ways the desktop asks the program to end, routed into its own quit
// path (the bar's Quit: the quit request, then the close at the first idle
// moment after any device wait), so that every exit step runs:
// - SIGINT and SIGTERM (Ctrl+C in a terminal, kill): the handler only writes
//   to a pipe that the user-interface thread watches; a second signal, while
//   the first is being served, ends the program at once;
// - the session manager: its request to save writes the settings there and
//   then, ending nothing; the session's end (Qt's quit event) is a quit
//   request, never a teardown inside a running wait.
#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

class CQuitRoutes : public QObject {
public:
    // onQuit: ask the program to quit. onSave: write the settings now.
    CQuitRoutes(std::function<void()> onQuit, std::function<void()> onSave);
    // The signals' earlier handlers come back.
    ~CQuitRoutes() override;
    CQuitRoutes(const CQuitRoutes&) = delete;
    CQuitRoutes& operator=(const CQuitRoutes&) = delete;

    bool SignalsRouted() const { return m_notifier != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSignalPipe();

    std::function<void()> m_onQuit;
    std::function<void()> m_onSave;
    QSocketNotifier* m_notifier = nullptr;
};
