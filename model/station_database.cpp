#include "model/station_database.h"

CStationDatabase::CStationDatabase(CTunerUnit* tuner) : m_tuner(tuner) {}

CStationDatabase::~CStationDatabase() = default;
