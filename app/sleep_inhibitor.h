#pragma once
// Refuses the desktop's suspend while the program runs: a "sleep" inhibitor
// lock from systemd-logind, held as a file descriptor until released. Where
// there is no logind (a container, CI) nothing is taken and nothing fails.
class CSleepInhibitor {
public:
    CSleepInhibitor() = default;
    ~CSleepInhibitor();
    CSleepInhibitor(const CSleepInhibitor&) = delete;
    CSleepInhibitor& operator=(const CSleepInhibitor&) = delete;

    // true when the lock is held now.
    bool Take();
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
