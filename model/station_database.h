#pragma once
// What the PC keeps for the tuner's presets (station names and texts) and
// the regional station lists that come with the program.
class CTunerUnit;

class CStationDatabase {
public:
    explicit CStationDatabase(CTunerUnit* tuner);
    virtual ~CStationDatabase();
    CStationDatabase(const CStationDatabase&) = delete;
    CStationDatabase& operator=(const CStationDatabase&) = delete;

    CTunerUnit* GetTuner() const { return m_tuner; }

private:
    CTunerUnit* m_tuner;  // not owned
};
