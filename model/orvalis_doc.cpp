/*
 * Creates the device objects through a factory, owns them together with their databases, and
 * passes reports in and change hints out. SetConnection must have stored the driver and the
 * presence flags before CreateComponents runs, because that method decides from them which units
 * and databases to make. It opens the databases first, then brings up the system unit, the decks
 * and the tuner, and finally joins them to the registration. From then on DispatchNotification
 * carries unit reports down to the devices, and UpdateAllViews carries their hints up to the
 * registered views. The destructor saves the configuration while the system unit still exists,
 * then releases the devices before the disc databases they were given.
 */
#include "model/orvalis_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "model/audio_file_deck.h"
#include "model/cd_player.h"
#include "model/device_factory.h"
#include "model/disc_database.h"
#include "model/doc_view.h"
#include "model/label_printer.h"
#include "model/md_deck.h"
#include "model/pc_cd_drive.h"
#include "model/rec_registration.h"
#include "model/station_database.h"
#include "model/station_seed.h"
#include "model/system_unit.h"
#include "model/tuner_unit.h"
#include "platform/core/folders.h"
#include "platform/core/log.h"
#include "platform/core/message_box.h"
#include "platform/core/profile.h"

namespace fs = std::filesystem;

namespace {

struct DbFile {
    const char* name;
    int presence;  // 0: always there
    int mode;      // journal mode of a new file
};

// Indexed by the DiscDb value, so the rows must stay in the order of that enum: kDbMdB is 2 and
// finds md2.2db. The last two rows have presence 0 and are opened whatever the link reports.
constexpr DbFile kDbFileTable[COrvalisDoc::kDbCount] = {
    {"cd.2db", COrvalisDoc::kPresentCd, kDbKindCd},
    {"md1.2db", COrvalisDoc::kPresentMdA, kDbKindMd},
    {"md2.2db", COrvalisDoc::kPresentMdB, kDbKindMd},
    {"pccd.2db", 0, kDbKindCd},
    {"vrmedia.2db", 0, kDbKindFiles},
};

}  // namespace

// An index outside 0 to 4 gives an empty string, not a null pointer.
const char* COrvalisDoc::DiscDbFileName(int db) {
    return db >= 0 && db < kDbCount ? kDbFileTable[db].name : "";
}

// The factory is held by reference, so one that is passed in must live as long as the document
// goes on creating objects with it.
COrvalisDoc::COrvalisDoc(CDeviceFactory* factory)
    : m_factory(factory != nullptr ? *factory : CDeviceFactory::Default()) {}

COrvalisDoc::~COrvalisDoc() {
    // The views outlive nothing of ours: no hint may reach them from here on.
    m_views.clear();
    // The registration holds raw pointers to the system unit and, after Attach, to the decks, so
    // it goes before any of them.
    m_registration.reset();
    // A unit that never came up knows neither the model nor its inputs:
    // writing them would overwrite what the user chose for the real model.
    if (m_systemUnit && m_unitReady) {
        WriteConfiguration();
    }
    m_systemUnit.reset();
    m_cdPlayer.reset();
    m_mdDeckA.reset();
    m_mdDeckB.reset();
    m_tuner.reset();
    m_pcCdDrive.reset();
    m_audioFileDeck.reset();
    // The databases come after the decks, which were given raw pointers to them. Entries of units
    // that were not present are null and are passed over.
    for (std::unique_ptr<CDiscDatabase>& database : m_databases) {
        if (database) {
            database->Close();
            database.reset();
        }
    }
    m_labelPrinter.reset();
    m_stationDatabase.reset();
}

// Uses m_systemUnit without a test. The caller must make sure that it exists, as the destructor
// does.
void COrvalisDoc::WriteConfiguration() {
    profile::WriteProfileInt(kConfigSection, "PC-CD",
                             m_systemUnit->GetInputCode(CSystemUnit::kFunctionPcCd));
    profile::WriteProfileInt(kConfigSection, "AUFILE",
                             m_systemUnit->GetInputCode(CSystemUnit::kFunctionFileMedia));
    std::string model;
    m_systemUnit->GetModelName(model);
    profile::WriteProfileString(kConfigSection, "ModelName", model);
}

BOOL COrvalisDoc::OnNewDocument() {
    // A second call keeps the label printer that is there, and with it the application selected so
    // far.
    if (!m_labelPrinter) {
        m_labelPrinter = m_factory.NewLabelPrinter();
    }
    return TRUE;
}

// This stores the values and nothing more. Devices that already exist keep the driver they were
// constructed with.
void COrvalisDoc::SetConnection(CommDriver* driver, int presenceFlags) {
    m_driver = driver;
    m_presenceFlags = presenceFlags;
}

// ---- Creating the device objects ------------------------------------------

int COrvalisDoc::CreateComponents() {
    // One bit for each unit: 0x43, for example, stands for the CD player (0x01), MD deck A (0x02)
    // and the tuner (0x40).
    const int flags = m_presenceFlags;
    // The databases must exist before the devices, whose constructors take the bare pointers. For
    // a unit that is not present no database object is made and its entry stays null.
    OpenDiscDatabases(flags);

    // The creations here and below are guarded by a null test, so a call repeated after a failure
    // keeps the objects already made and runs their Init again.
    if (!m_systemUnit) {
        m_systemUnit = m_factory.NewSystemUnit(m_driver, this);
    }
    // Made between the system unit, whose pointer it takes, and the MD decks, which take its own.
    if (!m_registration) {
        m_registration = m_factory.NewRecRegistration(m_systemUnit.get(), this);
    }
    int rc = m_systemUnit->Init();
    // Returning here leaves m_unitReady false, and the destructor then writes no configuration.
    if (rc != 0) {
        return rc;
    }
    m_unitReady = true;

    CSystemUnit* unit = m_systemUnit.get();
    if ((flags & kPresentCd) && !m_cdPlayer) {
        m_cdPlayer = m_factory.NewCdPlayer(m_driver, this, unit, m_databases[kDbCd].get());
    }
    if ((flags & kPresentMdA) && !m_mdDeckA) {
        m_mdDeckA = m_factory.NewMdDeck(CMdDeck::kAddressA, m_driver, this, unit,
                                        m_databases[kDbMdA].get(), m_registration.get());
    }
    if ((flags & kPresentMdB) && !m_mdDeckB) {
        m_mdDeckB = m_factory.NewMdDeck(CMdDeck::kAddressB, m_driver, this, unit,
                                        m_databases[kDbMdB].get(), m_registration.get());
    }
    if ((flags & kPresentTuner) && !m_tuner) {
        m_tuner = m_factory.NewTuner(m_driver, this);
    }
    // This source depends on a flag of the system unit, not on the presence bits, so it is asked
    // for after the unit's Init.
    if ((unit->GetFlags() & CSystemUnit::kFlagPcCd) && !m_pcCdDrive) {
        m_pcCdDrive =
            m_factory.NewPcCdDrive(m_driver, this, unit, m_databases[kDbPcCd].get(), m_mainWindow);
    }
    if (!m_audioFileDeck) {
        m_audioFileDeck = m_factory.NewAudioFileDeck(m_driver, this, unit,
                                                     m_databases[kDbFiles].get(), m_mainWindow);
    }

    // The order is CD player, deck A, deck B. The first non-zero code ends the start-up, and the
    // units after it are not initialised. The casts give the list one common pointer type.
    for (CComponent* component :
         {static_cast<CComponent*>(m_cdPlayer.get()), static_cast<CComponent*>(m_mdDeckA.get()),
          static_cast<CComponent*>(m_mdDeckB.get())}) {
        if (component != nullptr && (rc = component->Init()) != 0) {
            return rc;
        }
    }

    if (m_tuner) {
        rc = m_tuner->Initialize();
        if (rc != 0) {
            return rc;
        }
        // The seed files are put in place before the station database is made, and both wait until
        // the tuner has come up. The factory may return null, hence the second test.
        if (!m_stationDatabase) {
            SeedStationFiles(folders::ProgramFolder());
            m_stationDatabase = m_factory.NewStationDatabase(m_tuner.get());
            if (m_stationDatabase) {
                m_stationDatabase->SetSystemUnit(m_systemUnit.get());
            }
        }
    }
    // The PC's drive is the one source the program can do without.
    if (m_pcCdDrive && m_pcCdDrive->Init() != 0) {
        // The flag is withdrawn but the object stays, so GetPcCdDrive still returns it.
        unit->ClearFlags(CSystemUnit::kFlagPcCd);
    }
    m_audioFileDeck->Init();

    // Attach comes last, when the pointers have their final values. A unit that is not present is
    // handed over as null.
    m_registration->Attach(m_cdPlayer.get(), m_mdDeckA.get(), m_pcCdDrive.get(),
                           m_audioFileDeck.get());
    return 0;
}

fs::path COrvalisDoc::DatabaseFolder() {
    return folders::ProgramFolder() / "Database";
}

void COrvalisDoc::OpenDiscDatabases(int flags) {
    const fs::path folder = DatabaseFolder();
    std::error_code ec;
    // With the error code the call does not throw. If the folder cannot be made, that shows below
    // as databases that do not open.
    fs::create_directories(folder, ec);
    bool failed = false;
    for (int db = 0; db < kDbCount; ++db) {
        const DbFile& file = kDbFileTable[db];
        // With flags 0x02 the loop passes over cd.2db and md2.2db and opens md1.2db, pccd.2db and
        // vrmedia.2db.
        if (file.presence != 0 && !(flags & file.presence)) {
            continue;
        }
        // A component may already hold the database: keep that object and
        // only open it again.
        if (!m_databases[db]) {
            m_databases[db] = m_factory.NewDiscDatabase();
        }
        if (!m_databases[db]->IsOpen()) {
            OpenOrCreateDiscDatabase(folder / file.name, *m_databases[db], file.mode);
            failed = failed || !m_databases[db]->IsOpen();
        }
    }
    // The reason is in the log; the user learns that titles are not kept.
    if (failed && !m_databaseFailureShown) {
        m_databaseFailureShown = true;
        msgbox::Show(msgbox::LoadString(CComponent::kTextDatabaseFailed), {},
                     msgbox::MB_OK | msgbox::MB_ICONEXCLAMATION);
    }
}

void COrvalisDoc::OpenOrCreateDiscDatabase(const fs::path& path, CDiscDatabase& database,
                                           int mode) {
    // The kind the file was made with: a damaged header cannot turn the
    // undo of an MD database off (or on for another).
    const int opened = database.Open(path, mode);
    if (opened == 0 || database.IsOpen()) {
        return;  // open, at worst without undo
    }
    // Only a missing file is replaced, and a damaged one (shorter than its
    // header) moved aside for a fresh one. Any other failure may pass (no
    // descriptors left, a permission fixed later): the file keeps its titles
    // and this run goes without the database.
    const int why = database.GetOpenErrno();
    // The two cases are told apart by the pair of codes: the system's ENOENT for a missing file,
    // and a read error with errno 0 for a short one. A read error with an errno set is neither,
    // and the file is left alone.
    const bool missing = opened == kDbErrCannotOpen && why == ENOENT;
    const bool damaged = opened == kDbErrRead && why == 0;
    if (!missing && !damaged) {
        logs::Write("Disc database " + path.string() + " cannot be opened (" + std::strerror(why) +
                    "); it is left as it is and stays closed.");
        return;
    }
    if (database.Create(path, mode) != 0) {
        logs::Write("Disc database " + path.string() + " can be neither opened nor created");
        return;
    }
    // The result is not looked at here. OpenDiscDatabases asks IsOpen afterwards and counts a
    // failure there.
    database.Open(path, mode);
}

void COrvalisDoc::ShowNoResponse() {
    msgbox::Show(msgbox::LoadString(kTextNoResponse), {},
                 msgbox::MB_OK | msgbox::MB_ICONWARNING | msgbox::MB_SYSTEMMODAL);
}

// Null means either an index out of range or the database of a unit that was not present, so
// callers must test the result.
CDiscDatabase* COrvalisDoc::GetDiscDatabase(int db) const {
    return db >= 0 && db < kDbCount ? m_databases[db].get() : nullptr;
}

// ---- Label printer ---------------------------------------------------------

int COrvalisDoc::GetLabelPrintApp() const {
    // Until OnNewDocument has made the printer object, kGlintmark is reported and
    // SelectLabelPrintApp drops the choice it is given.
    return m_labelPrinter ? m_labelPrinter->GetSelectedApp() : CLabelPrinter::kGlintmark;
}

BOOL COrvalisDoc::IsLabelPrintAppInstalled(int kind) const {
    return m_labelPrinter && m_labelPrinter->IsAppInstalled(kind) ? TRUE : FALSE;
}

void COrvalisDoc::SelectLabelPrintApp(int kind) {
    if (m_labelPrinter) {
        m_labelPrinter->SetSelectedApp(kind);
    }
}

// ---- Notifications ---------------------------------------------------------

void COrvalisDoc::DispatchNotification(const std::function<COrvalisDoc*()>& doc, WPARAM wParam,
                                       LPARAM lParam) {
    if (COrvalisDoc* d = doc()) {
        if (CSystemUnit* unit = d->GetSystemUnit()) {
            unit->OnNotify(wParam, lParam);
        }
    }
    // The document is fetched a second time because the system unit's handler may have closed it.
    COrvalisDoc* d = doc();
    if (d == nullptr) {
        return;
    }
    CRecRegistration* registration = d->GetRecRegistration();
    // A result of 0 means that the registration did not claim the report. Without a registration
    // the disc components are left out too, but the tuner below still gets the report.
    if (registration != nullptr && registration->OnNotify(wParam, lParam) == 0) {
        if (CCdPlayer* cd = d->GetCdPlayer()) {
            cd->OnNotify(wParam, lParam);
        }
        if (CAudioFileDeck* files = d->GetAudioFileDeck()) {
            files->OnNotify(wParam, lParam);
        }
        if (CPcCdDrive* pcCd = d->GetPcCdDrive()) {
            pcCd->OnNotify(wParam, lParam);
        }
        if (CMdDeck* mdA = d->GetMdDeckA()) {
            mdA->OnNotify(wParam, lParam);
        }
        if (CMdDeck* mdB = d->GetMdDeckB()) {
            mdB->OnNotify(wParam, lParam);
        }
    }
    if (CTunerUnit* tuner = d->GetTuner()) {
        tuner->OnNotify(wParam, lParam);
    }
}

// ---- Views -----------------------------------------------------------------

void COrvalisDoc::AddView(CDocView* view) {
    // Null and repeated registrations are ignored, so a view is not told twice of one change.
    if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
        m_views.push_back(view);
    }
}

void COrvalisDoc::RemoveView(CDocView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void COrvalisDoc::UpdateAllViews(CDocView* sender, LPARAM lHint, const CUpdateHint* hint) {
    // A view may close itself or others while it handles the hint, and waits
    // inside a handler pump messages: go over a copy and skip what has gone.
    const std::vector<CDocView*> views = m_views;
    for (CDocView* view : views) {
        // The pointer is looked up before it is used, so a view that has gone is not touched. A
        // view added during the round is not in the copy and first hears the next hint.
        if (view == sender || std::find(m_views.begin(), m_views.end(), view) == m_views.end()) {
            continue;
        }
        view->OnUpdate(sender, lHint, hint);
    }
}

void COrvalisDoc::UpdateAllViews(const CUpdateHint& hint) {
    // There is no sender to leave out, so the view that caused the change through a device is told
    // as well.
    UpdateAllViews(nullptr, 1, &hint);
}

// ---- What the device objects ask of the document ---------------------------

namespace {

// The tuner yields null here, so HasDevice tests m_tuner itself and StopDevice does nothing for
// that slot.
CComponent* ComponentOf(const COrvalisDoc& doc, DeviceSlot slot) {
    switch (slot) {
        case DeviceSlot::kCdChanger:
            return doc.GetCdPlayer();
        case DeviceSlot::kMdDeckA:
            return doc.GetMdDeckA();
        case DeviceSlot::kMdDeckB:
            return doc.GetMdDeckB();
        case DeviceSlot::kPcCdDrive:
            return doc.GetPcCdDrive();
        case DeviceSlot::kAudioFileDeck:
            return doc.GetAudioFileDeck();
        case DeviceSlot::kTuner:
            break;
    }
    return nullptr;
}

}  // namespace

bool COrvalisDoc::HasDevice(DeviceSlot slot) {
    return slot == DeviceSlot::kTuner ? m_tuner != nullptr : ComponentOf(*this, slot) != nullptr;
}

void COrvalisDoc::StopDevice(DeviceSlot slot) {
    if (CComponent* component = ComponentOf(*this, slot)) {
        component->Stop();
    }
}

BOOL COrvalisDoc::SelectMdInput(int input) {
    // Deck A alone is addressed. Without it the answer is FALSE, whether or not deck B is there.
    return m_mdDeckA ? m_mdDeckA->SelectInput(input) : FALSE;
}
