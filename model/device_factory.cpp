/*
 * Builds each object anew and hands its ownership to the caller, passing the pointers it was given
 * straight to the constructor. Those arguments set the order of creation: the system unit and the
 * disc database come before the players that take them, the registration before the MD deck, and
 * the tuner before its station database. Nothing made is remembered, so a second call makes a
 * second object.
 */
#include "model/device_factory.h"

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/disc_database.h"
#include "model/label_printer.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"

std::unique_ptr<CSystemUnit> CDeviceFactory::NewSystemUnit(CommDriver* driver,
                                                           CUpdateSink* document) {
    return std::make_unique<CSystemUnit>(driver, document);
}

std::unique_ptr<CRecRegistration> CDeviceFactory::NewRecRegistration(CSystemUnit* systemUnit,
                                                                     CUpdateSink* document) {
    return std::make_unique<CRecRegistration>(systemUnit, document);
}

std::unique_ptr<CCdPlayer> CDeviceFactory::NewCdPlayer(CommDriver* driver, CUpdateSink* document,
                                                       CSystemUnit* systemUnit,
                                                       CDiscDatabase* database) {
    // The address is the class's own constant, so a caller cannot choose it; the same holds for
    // the tuner, the PC's CD drive and the music-file deck.
    return std::make_unique<CCdPlayer>(CCdPlayer::kAddress, driver, document, systemUnit, database);
}

std::unique_ptr<CMdDeck> CDeviceFactory::NewMdDeck(int address, CommDriver* driver,
                                                   CUpdateSink* document, CSystemUnit* systemUnit,
                                                   CDiscDatabase* database,
                                                   CRecRegistration* registration) {
    // Here the address comes from the caller, so one method can serve several decks. The
    // registration takes a system unit itself, which gives the chain system unit, registration,
    // deck.
    return std::make_unique<CMdDeck>(address, driver, document, systemUnit, database, registration);
}

std::unique_ptr<CTunerUnit> CDeviceFactory::NewTuner(CommDriver* driver, CUpdateSink* document) {
    return std::make_unique<CTunerUnit>(CTunerUnit::kAddress, driver, document);
}

std::unique_ptr<CStationDatabase> CDeviceFactory::NewStationDatabase(CTunerUnit* tuner) {
    // No driver is passed: the tuner is the one object it is given.
    return std::make_unique<CStationDatabase>(tuner);
}

std::unique_ptr<CPcCdDrive> CDeviceFactory::NewPcCdDrive(CommDriver* driver, CUpdateSink* document,
                                                         CSystemUnit* systemUnit,
                                                         CDiscDatabase* database, HWND mainWindow) {
    return std::make_unique<CPcCdDrive>(CPcCdDrive::kAddress, driver, document, systemUnit,
                                        database, mainWindow);
}

std::unique_ptr<CAudioFileDeck> CDeviceFactory::NewAudioFileDeck(CommDriver* driver,
                                                                 CUpdateSink* document,
                                                                 CSystemUnit* systemUnit,
                                                                 CDiscDatabase* database,
                                                                 HWND mainWindow) {
    return std::make_unique<CAudioFileDeck>(CAudioFileDeck::kAddress, driver, document, systemUnit,
                                            database, mainWindow);
}

std::unique_ptr<CDiscDatabase> CDeviceFactory::NewDiscDatabase() {
    return std::make_unique<CDiscDatabase>();
}

std::unique_ptr<CLabelPrinter> CDeviceFactory::NewLabelPrinter() {
    return std::make_unique<CLabelPrinter>();
}

CDeviceFactory& CDeviceFactory::Default() {
    // Built on the first call and shared by every later one; C++ runs this initialisation once
    // even when threads race to it.
    static CDeviceFactory factory;
    return factory;
}
