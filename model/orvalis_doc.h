#pragma once
// The single document: it owns every device object, the five disc databases,
// the tuner's station database, the registration controller and the label
// printer; creates and initialises the device objects in the fixed order the
// rest of the program relies on; and tells its views of every change.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/update_sink.h"

class CommDriver;
class CDocView;
class CDeviceFactory;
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

class COrvalisDoc : public CUpdateSink {
public:
    // Presence flags of the units (the link's attendance bits).
    static constexpr int kPresentCd = 0x01;
    static constexpr int kPresentMdA = 0x02;
    static constexpr int kPresentMdB = 0x04;
    static constexpr int kPresentTuner = 0x40;

    // The disc databases, one file each.
    enum DiscDb : int { kDbCd, kDbMdA, kDbMdB, kDbPcCd, kDbFiles, kDbCount };
    static const char* DiscDbFileName(int db);

    // "The device dose not respond. Please check the connections."
    static constexpr UINT kTextNoResponse = 61220;

    // Profile section written at destruction and read back at start-up.
    static constexpr char kConfigSection[] = "Configuration";

    // factory: nullptr for the program's own.
    explicit COrvalisDoc(CDeviceFactory* factory = nullptr);
    ~COrvalisDoc() override;
    COrvalisDoc(const COrvalisDoc&) = delete;
    COrvalisDoc& operator=(const COrvalisDoc&) = delete;

    BOOL OnNewDocument();

    // What the device connection found; set before CreateComponents. No
    // driver: the program runs without a connection.
    void SetConnection(CommDriver* driver, int presenceFlags);
    void SetMainWindow(HWND window) { m_mainWindow = window; }

    // 0, or the code of the first initialisation that failed; the caller then
    // shows ShowNoResponse and ends the program.
    int CreateComponents();
    // A database that stays closed is said once in a box, for all of them.
    void OpenDiscDatabases(int flags);
    static void OpenOrCreateDiscDatabase(const std::filesystem::path& path, CDiscDatabase& database,
                                         int mode);
    // The start-up message for a non-zero result of CreateComponents.
    static void ShowNoResponse();

    int GetLabelPrintApp() const;
    BOOL IsLabelPrintAppInstalled(int kind) const;
    void SelectLabelPrintApp(int kind);

    // A unit's report as the main frame hands it on: to the system unit, then
    // to the registration, which may claim it, else to the disc components,
    // then to the tuner. A handler may pump messages, so the document is
    // asked for anew (doc()) and each device looked up again after each one.
    static void DispatchNotification(const std::function<COrvalisDoc*()>& doc, WPARAM wParam,
                                     LPARAM lParam);

    // Views: each is told of every change until it is removed.
    void AddView(CDocView* view);
    void RemoveView(CDocView* view);
    void UpdateAllViews(CDocView* sender, LPARAM lHint, const CUpdateHint* hint);

    // CUpdateSink: what the device objects ask of the document.
    void UpdateAllViews(const CUpdateHint& hint) override;
    HWND GetMainWindow() override { return m_mainWindow; }
    bool HasDevice(DeviceSlot slot) override;
    void StopDevice(DeviceSlot slot) override;
    BOOL SelectMdInput(int input) override;

    CSystemUnit* GetSystemUnit() const { return m_systemUnit.get(); }
    CCdPlayer* GetCdPlayer() const { return m_cdPlayer.get(); }
    CMdDeck* GetMdDeckA() const { return m_mdDeckA.get(); }
    CMdDeck* GetMdDeckB() const { return m_mdDeckB.get(); }
    CTunerUnit* GetTuner() const { return m_tuner.get(); }
    CPcCdDrive* GetPcCdDrive() const { return m_pcCdDrive.get(); }
    CAudioFileDeck* GetAudioFileDeck() const { return m_audioFileDeck.get(); }
    CDiscDatabase* GetDiscDatabase(int db) const;
    CStationDatabase* GetStationDatabase() const { return m_stationDatabase.get(); }
    CRecRegistration* GetRecRegistration() const { return m_registration.get(); }
    CLabelPrinter* GetLabelPrinter() const { return m_labelPrinter.get(); }
    CommDriver* GetLinkDriver() const { return m_driver; }
    // The folder of the disc database files.
    static std::filesystem::path DatabaseFolder();

private:
    void WriteConfiguration();

    CDeviceFactory& m_factory;
    CommDriver* m_driver = nullptr;  // not owned
    int m_presenceFlags = 0;
    HWND m_mainWindow = nullptr;
    bool m_unitReady = false;  // the system unit's Init succeeded
    std::vector<CDocView*> m_views;

    std::unique_ptr<CSystemUnit> m_systemUnit;
    std::unique_ptr<CCdPlayer> m_cdPlayer;
    std::unique_ptr<CMdDeck> m_mdDeckA;
    std::unique_ptr<CMdDeck> m_mdDeckB;
    std::unique_ptr<CTunerUnit> m_tuner;
    std::unique_ptr<CPcCdDrive> m_pcCdDrive;
    std::unique_ptr<CAudioFileDeck> m_audioFileDeck;
    std::array<std::unique_ptr<CDiscDatabase>, kDbCount> m_databases;
    bool m_databaseFailureShown = false;
    std::unique_ptr<CStationDatabase> m_stationDatabase;
    std::unique_ptr<CRecRegistration> m_registration;
    std::unique_ptr<CLabelPrinter> m_labelPrinter;
};
