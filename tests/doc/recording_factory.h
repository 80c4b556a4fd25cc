/*
 * Lets a test follow the order in which devices are created, initialised, attached and stopped.
 * One Events object is shared by reference: the factory logs each creation before it builds the
 * object, and the objects then log their own calls to the same list. The system unit and the
 * registration still run their base class's code, while the other doubles replace the calls they
 * log. Events has to outlive the factory and everything made by it.
 */
#pragma once
// A device factory whose objects write what happens to them into one list
// ("new cd", "init cd", "stop files", "attach" ...), and whose units fail
// their initialisation with the code a test gives them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/station_database.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"

namespace doctest {

// The attached pointers stay null until a registration is attached, show the latest call and own
// nothing.
struct Events {
    std::vector<std::string> list;
    std::map<std::string, int> failures;  // by name: the code its Init returns
    CCdPlayer* attachedCd = nullptr;
    CMdDeck* attachedMd = nullptr;
    CPcCdDrive* attachedPcCd = nullptr;
    CAudioFileDeck* attachedFiles = nullptr;

    void Add(const std::string& e) { list.push_back(e); }
    // The call is logged before the result is looked up, so a failing initialisation appears in
    // the list too. With failures["md a"] = 5 the first MD deck logs "init md a" and returns 5; a
    // name without an entry returns 0. The key is the bare name, without the "init " in front.
    int Init(const std::string& name) {
        Add("init " + name);
        auto it = failures.find(name);
        return it != failures.end() ? it->second : 0;
    }
};

class SystemUnitDouble : public CSystemUnit {
public:
    SystemUnitDouble(CommDriver* driver, CUpdateSink* doc, Events& e)
        : CSystemUnit(driver, doc), m_e(e) {}
    // A nonzero code from the test returns at once and the base class is not initialised.
    // Otherwise the base class runs and its own result counts, so success here does not come from
    // the double alone.
    int Init() override {
        const int rc = m_e.Init("system unit");
        return rc != 0 ? rc : CSystemUnit::Init();
    }

private:
    Events& m_e;
};

class RegistrationDouble : public CRecRegistration {
public:
    RegistrationDouble(CSystemUnit* unit, CUpdateSink* doc, Events& e)
        : CRecRegistration(unit, doc), m_e(e) {}
    // The arguments are noted before the base class acts on them, then passed on unchanged, so the
    // registration really is attached.
    void Attach(CCdPlayer* cd, CMdDeck* md, CPcCdDrive* pcCd, CAudioFileDeck* files) override {
        m_e.Add("attach");
        m_e.attachedCd = cd;
        m_e.attachedMd = md;
        m_e.attachedPcCd = pcCd;
        m_e.attachedFiles = files;
        CRecRegistration::Attach(cd, md, pcCd, files);
    }

private:
    Events& m_e;
};

// A component of class Base that logs its Init and Stop under its name.
template <class Base>
class ComponentDouble : public Base {
public:
    // The log and the name come first because everything after them is forwarded to Base as its
    // constructor arguments. Base is built before m_name exists.
    template <class... Args>
    ComponentDouble(Events& e, std::string name, Args&&... args)
        : Base(std::forward<Args>(args)...), m_e(e), m_name(std::move(name)) {}
    // Base::Init is not called, so the component does none of its own start-up work even when the
    // code returned is 0.
    int Init() override { return m_e.Init(m_name); }
    // Always reports success; the failures map has no effect on stopping.
    int Stop() override {
        m_e.Add("stop " + m_name);
        return 0;
    }

private:
    Events& m_e;
    std::string m_name;
};

// Needs a class of its own because the tuner's start-up method is Initialize, which the component
// template does not override. Stopping a tuner leaves no entry of its own.
class TunerDouble : public CTunerUnit {
public:
    TunerDouble(CommDriver* driver, CUpdateSink* doc, Events& e)
        : CTunerUnit(kAddress, driver, doc), m_e(e) {}
    int Initialize() override { return m_e.Init("tuner"); }

private:
    Events& m_e;
};

class RecordingFactory : public CDeviceFactory {
public:
    explicit RecordingFactory(Events& e) : m_e(e) {}

    std::unique_ptr<CSystemUnit> NewSystemUnit(CommDriver* driver, CUpdateSink* doc) override {
        m_e.Add("new system unit");
        return std::make_unique<SystemUnitDouble>(driver, doc, m_e);
    }
    std::unique_ptr<CRecRegistration> NewRecRegistration(CSystemUnit* unit,
                                                         CUpdateSink* doc) override {
        m_e.Add("new registration");
        return std::make_unique<RegistrationDouble>(unit, doc, m_e);
    }
    std::unique_ptr<CCdPlayer> NewCdPlayer(CommDriver* driver, CUpdateSink* doc, CSystemUnit* unit,
                                           CDiscDatabase* db) override {
        m_e.Add("new cd");
        cdDb = db;
        return std::make_unique<ComponentDouble<CCdPlayer>>(m_e, "cd", CCdPlayer::kAddress, driver,
                                                            doc, unit, db);
    }
    std::unique_ptr<CMdDeck> NewMdDeck(int address, CommDriver* driver, CUpdateSink* doc,
                                       CSystemUnit* unit, CDiscDatabase* db,
                                       CRecRegistration* registration) override {
        // Any address other than kAddressA counts as the second deck. The name chosen here is used
        // for the creation entry, for the later init and stop entries, and as the key in failures.
        const std::string name = address == CMdDeck::kAddressA ? "md a" : "md b";
        m_e.Add("new " + name);
        (address == CMdDeck::kAddressA ? mdADb : mdBDb) = db;
        return std::make_unique<ComponentDouble<CMdDeck>>(m_e, name, address, driver, doc, unit, db,
                                                          registration);
    }
    std::unique_ptr<CTunerUnit> NewTuner(CommDriver* driver, CUpdateSink* doc) override {
        m_e.Add("new tuner");
        return std::make_unique<TunerDouble>(driver, doc, m_e);
    }
    std::unique_ptr<CStationDatabase> NewStationDatabase(CTunerUnit* tuner) override {
        m_e.Add("new station database");
        // The database is the ordinary one from the base factory, so its creation is the only
        // thing logged about it.
        return CDeviceFactory::NewStationDatabase(tuner);
    }
    std::unique_ptr<CPcCdDrive> NewPcCdDrive(CommDriver* driver, CUpdateSink* doc,
                                             CSystemUnit* unit, CDiscDatabase* db,
                                             HWND window) override {
        m_e.Add("new pc cd");
        pcCdDb = db;
        return std::make_unique<ComponentDouble<CPcCdDrive>>(m_e, "pc cd", CPcCdDrive::kAddress,
                                                             driver, doc, unit, db, window);
    }
    std::unique_ptr<CAudioFileDeck> NewAudioFileDeck(CommDriver* driver, CUpdateSink* doc,
                                                     CSystemUnit* unit, CDiscDatabase* db,
                                                     HWND window) override {
        m_e.Add("new files");
        filesDb = db;
        return std::make_unique<ComponentDouble<CAudioFileDeck>>(
            m_e, "files", CAudioFileDeck::kAddress, driver, doc, unit, db, window);
    }

    // The databases the components were given.
    CDiscDatabase* cdDb = nullptr;
    // Like the other database pointers, null until a deck of this kind is created and replaced if
    // another is. A test compares them to see which database went to which component; the factory
    // does not own them.
    CDiscDatabase* mdADb = nullptr;
    CDiscDatabase* mdBDb = nullptr;
    CDiscDatabase* pcCdDb = nullptr;
    CDiscDatabase* filesDb = nullptr;

private:
    Events& m_e;
};

}  // namespace doctest
