#pragma once
// The kit's end of the serial line: the master side of a pseudo-terminal.
// The program opens the slave; the master sees whether it has it open (a
// hang-up while nobody does) and, through the slave's settings, how the
// program set the line up.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class CSerialLine {
public:
    CSerialLine() = default;
    ~CSerialLine();
    CSerialLine(const CSerialLine&) = delete;
    CSerialLine& operator=(const CSerialLine&) = delete;

    bool Open();  // creates the pair; false when the system gives none
    void Close();
    bool IsValid() const { return m_master >= 0; }
    int Fd() const { return m_master; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Looks whether the program has the slave open now. Returns true when
    // that changed since the last look.
    bool CheckOpen();
    bool IsOpen() const { return m_open; }
    // Reads what is waiting (never blocks); false when the slave hung up.
    bool Read(std::vector<std::uint8_t>& out);
    // Writes all of it; false when the line is closed or the write failed.
    bool Write(const std::vector<std::uint8_t>& bytes);
    // The slave's settings as text ("38400 8N1 raw"), and whether they are
    // the ones the kit needs.
    std::string DescribeSettings(bool* proper) const;

private:
    int m_master = -1;
    std::string m_slavePath;
    bool m_open = false;
};

}  // namespace sim
