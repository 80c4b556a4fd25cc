/*
 * Declares one virtual method for each kind of object, with a working default behind it. Results
 * come back as unique_ptr, so ownership passes to the caller, and the factory keeps neither the
 * result nor the pointers it was given.
 */
#pragma once
// Makes the objects the document owns. The document creates every device
// object through one of these, so that tests can stand a double in for a
// unit and watch the order of creation.
#include <memory>

#include "platform/core/types.h"

// The names are enough here, as a unique_ptr to an incomplete type may be returned. Code that lets
// such a pointer delete its object needs the full header of that class.
class CommDriver;
class CUpdateSink;
class CSystemUnit;
class CRecRegistration;
class CCdPlayer;
class CMdDeck;
class CTunerUnit;
class CStationDatabase;
class CPcCdDrive;
class CAudioFileDeck;
class CDiscDatabase;
class CLabelPrinter;

// Holds no data, so one shared instance can serve all callers. A derived factory may override just
// the methods it wants to change and inherit the rest; what it returns must be the named class or
// one derived from it.
class CDeviceFactory {
public:
    // Virtual so that a derived factory can be deleted through a pointer to this base.
    virtual ~CDeviceFactory() = default;

    virtual std::unique_ptr<CSystemUnit> NewSystemUnit(CommDriver* driver, CUpdateSink* document);
    virtual std::unique_ptr<CRecRegistration> NewRecRegistration(CSystemUnit* systemUnit,
                                                                 CUpdateSink* document);
    virtual std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* driver, CUpdateSink* document,
                                                   CSystemUnit* systemUnit,
                                                   CDiscDatabase* database);
    virtual std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* driver,
                                               CUpdateSink* document, CSystemUnit* systemUnit,
                                               CDiscDatabase* database,
                                               CRecRegistration* registration);
    virtual std::unique_ptr<CTunerUnit> NewTuner(CommDriver* driver, CUpdateSink* document);
    virtual std::unique_ptr<CStationDatabase> NewStationDatabase(CTunerUnit* tuner);
    virtual std::unique_ptr<CPcCdDrive> NewPcCdDrive(CommDriver* driver, CUpdateSink* document,
                                                     CSystemUnit* systemUnit,
                                                     CDiscDatabase* database, HWND mainWindow);
    virtual std::unique_ptr<CAudioFileDeck> NewAudioFileDeck(CommDriver* driver,
                                                             CUpdateSink* document,
                                                             CSystemUnit* systemUnit,
                                                             CDiscDatabase* database,
                                                             HWND mainWindow);
    virtual std::unique_ptr<CDiscDatabase> NewDiscDatabase();
    virtual std::unique_ptr<CLabelPrinter> NewLabelPrinter();

    // The factory of the program itself.
    static CDeviceFactory& Default();
};
