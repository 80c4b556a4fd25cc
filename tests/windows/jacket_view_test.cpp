// The jacket view offscreen: the fit of a picture into its frame; BMP and
// JPEG pictures registered, shown and removed on a CD disc, an empty
// music-file album and a tuner preset (the simulated tuner), with the
// jacket folder and the stored names checked after every step; the faults
// it must not repeat (a temporary BMP left behind, an earlier picture
// deleted although it is the new one, a file outside the jacket folder
// deleted); pictures of what it draws.
#include "windows/jacket_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/component.h"
#include "model/disc_database.h"
#include "model/orvalis_doc.h"
#include "model/jacket_files.h"
#include "model/station_database.h"
#include "model/tuner_unit.h"
#include "platform/core/folders.h"
#include "platform/core/text.h"
#include "platform/gui/client_dc.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wnd.h"
#include "sim/simulator.h"
#include "tests/core/test_env.h"
#include "tests/doc/doc_test_support.h"
#include "tests/sim/sim_link.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/test_pictures.h"
#include "tests/windows/panel_rig.h"
#include "platform/gui/menu.h"
#include "windows/source_panel.h"

namespace {

namespace fs = std::filesystem;

// A changer or the music-file deck with one disc or album in its database.
class JacketComponent : public CComponent {
public:
    JacketComponent(CDiscDatabase* db, int kind, int record, int tracks)
        : CComponent(0x90, nullptr, nullptr, nullptr, db), m_record(record) {
        m_kind = kind;
        m_discKeys[0].bytes[0] = 1;
        m_discKeys[0].bytes[1] = static_cast<BYTE>(tracks);
        m_slotState[0] = kSlotRead;
        m_dbIndex[0] = record;
        m_recordLoaded[0] = 1;
        TrackWords(1).assign(static_cast<std::size_t>(tracks) + 1, 0);
        m_currentDisc = 1;
        m_tracks = tracks;
    }
    int GetTrackCount(int) override { return m_tracks; }
    int GetCurrentDisc() override { return IsAudioFileDeck() ? m_record : 1; }

private:
    int m_record;
    int m_tracks;
};

class TestView : public CJacketView {
public:
    TestView(int kind, Wnd* owner, CComponent* component, CTunerUnit* tuner = nullptr,
             CStationDatabase* stations = nullptr)
        : CJacketView(kind, owner, 0x104) {
        m_component = component;
        m_tuner = tuner;
        m_stations = stations;
        SetFrame(0, 0, 109, 300);
    }
};

class Owner : public Wnd {
public:
    Owner() { Create(nullptr, {0, 0, 109, 70}, WS_POPUP | WS_VISIBLE); }
};

struct Boxes {
    Boxes() {
        gui::SetMessageBoxScript([this](const gui::MessageBoxCall& call) {
            seen.push_back(call);
            return IDOK;
        });
    }
    ~Boxes() { gui::SetMessageBoxScript(nullptr); }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& c : seen) {
            out.push_back(c.caption + ": " + c.text);
        }
        seen.clear();
        return out;
    }
    std::vector<gui::MessageBoxCall> seen;
};

fs::path Pictures() {
    const fs::path folder = coretest::Root() / "dropped";
    fs::create_directories(folder);
    return folder;
}

std::string WriteJpeg(const std::string& name, const jpegfiles::JpegPicture& picture) {
    const fs::path path = Pictures() / name;
    EXPECT_TRUE(jpegfiles::WriteFile(path, jpegfiles::Encode(picture)));
    return folders::TextFromPath(path);
}

std::string WriteBmp(const std::string& name, int w, int h, QRgb colour) {
    const fs::path path = Pictures() / name;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "BMP"));
    return folders::TextFromPath(path);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The converter's temporary BMPs: none may stay behind.
int TemporaryBmps() {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folders::TempFolder(), ec)) {
        n += e.path().filename().string().rfind("jk", 0) == 0 ? 1 : 0;
    }
    return n;
}

std::string Name(CComponent& c, bool small) {
    std::string out;
    c.GetJacketName(out, 0, small);
    return out;
}

void DrawOn(Wnd& owner, CJacketView& view) {
    ClientDc dc(&owner);
    view.Draw(&dc);
}

QRgb PictureCentre(Wnd& owner, const CJacketView& view) {
    const RECT& r = view.GetPictureRect();
    return owner.BackBuffer().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
}

TEST(JacketFit, WideAndTallPicturesFillTheFrameAndAreCentred) {
    struct Case {
        int w, h;
        RECT fit;
    };
    const Case cases[] = {
        {66, 45, {0, 0, 66, 45}},        {132, 90, {0, 0, 66, 45}},
        {132, 45, {0, 11, 66, 33}},  // wider: full width, centred vertically
        {45, 90, {22, 0, 44, 45}},   // taller: full height, centred horizontally
        {1, 1000, {32, 0, 33, 45}},  // at least 1 pixel wide
        {1000, 1, {0, 22, 66, 23}},  // and high
        {0, 10, {0, 0, 0, 0}},       // nothing to draw
        {65535, 65535, {10, 0, 55, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const RECT r = CJacketView::FitToFrame(c.w, c.h, 66, 45);
        EXPECT_EQ(r.left, c.fit.left);
        EXPECT_EQ(r.top, c.fit.top);
        EXPECT_EQ(r.right, c.fit.right);
        EXPECT_EQ(r.bottom, c.fit.bottom);
    }
}

class JacketViewTest : public testing::Test {
protected:
    JacketViewTest() {
        doctest::UseProgramProfile();
        fs::create_directories(jacket::Folder());
    }

    doctest::TestDb cd{"jacket-cd.2db"};
    Owner owner;
    Boxes boxes;
    fs::path jackets = jacket::Folder();
};

TEST_F(JacketViewTest, CdDiscJpegAndBmpRegisteredShownAndReset) {
    const int record = cd.AddDisc("Disc", "Disc", {{"a", "a", 100}, {"b", "b", 100}});
    JacketComponent c(&cd.db, CComponent::kKindCdChanger, record, 2);
    TestView view(CComponentPane::kKindCd, &owner, &c);
    EXPECT_EQ(view.GetDefaultPictureId(), CJacketView::kBitmapCd);

    // A ".JPG" is stored as it is (JacketSAM) and converted to a BMP at
    // display size (JacketORG), which is shown; no temporary file stays.
    const std::string jpeg = WriteJpeg("cover.JPG", {.width = 200, .height = 100});
    view.SetImageFromFile(jpeg);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Name(c, true), "cover.JPG");
    const std::string converted = Name(c, false);
    ASSERT_EQ(converted.substr(converted.size() - 4), ".bmp");
    QImage stored(QString::fromStdString((jackets / converted).string()), "BMP");
    EXPECT_EQ(stored.width(), CJacketView::kPictureWidth - 2);
    EXPECT_EQ(stored.height(), CJacketView::kPictureHeight - 1);
    EXPECT_EQ(TemporaryBmps(), 0);
    EXPECT_EQ(view.ChoosePicture(), folders::TextFromPath(jackets / converted));
    DrawOn(owner, view);
    testpictures::Save(owner.BackBuffer(), "jacket_view_cd_jpeg");

    // The same picture dropped again: a new BMP, the one before deleted.
    view.SetImageFromFile(jpeg);
    const std::string again = Name(c, false);
    EXPECT_NE(again, converted);
    EXPECT_TRUE(fs::exists(jackets / again));
    EXPECT_FALSE(fs::exists(jackets / converted));
    EXPECT_TRUE(fs::exists(jackets / "cover.JPG"));
    // The stored BMP itself dropped: its copy is the file itself, which the
    // clearing of JacketORG must not delete.
    view.SetImageFromFile(folders::TextFromPath(jackets / again));
    EXPECT_EQ(Name(c, true), again);
    EXPECT_EQ(Name(c, false), "");
    EXPECT_TRUE(fs::exists(jackets / again));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});

    // A BMP is shown itself: JacketORG cleared, the BMP made before deleted.
    const std::string bmp = WriteBmp("red.bmp", 30, 60, 0xFF0000);
    view.SetImageFromFile(bmp);
    EXPECT_EQ(Name(c, true), "red.bmp");
    EXPECT_EQ(Name(c, false), "");
    EXPECT_TRUE(fs::exists(jackets / again));  // JacketSAM named it
    DrawOn(owner, view);
    EXPECT_EQ(PictureCentre(owner, view), 0xFF0000u);
    testpictures::Save(owner.BackBuffer(), "jacket_view_cd_bmp");

    // Another format is refused with its message.
    view.SetImageFromFile(folders::TextFromPath(Pictures() / "cover.png"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "Tessaly: Due to its format, this file cannot be registered it "
                                 "as a jacket."});
    EXPECT_EQ(Name(c, true), "red.bmp");

    // Reset: both names go, the files stay; the default picture shows.
    view.ResetImage();
    EXPECT_EQ(Name(c, true), "");
    EXPECT_EQ(Name(c, false), "");
    EXPECT_TRUE(fs::exists(jackets / "red.bmp"));
    EXPECT_EQ(view.ChoosePicture(), "");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

TEST_F(JacketViewTest, FailedConversionsTellWhyAndChangeNothing) {
    const int record = cd.AddDisc("Disc", "Disc", {{"a", "a", 100}});
    JacketComponent c(&cd.db, CComponent::kKindCdChanger, record, 1);
    TestView view(CComponentPane::kKindCd, &owner, &c);
    ASSERT_EQ(cd.db.SetJacketSam(record, "kept.jpg"), 0);
    ASSERT_EQ(cd.db.SetJacketOrg(record, "kept.bmp"), 0);

    const fs::path bad = Pictures() / "bad.jpg";
    ASSERT_TRUE(jpegfiles::WriteFile(bad, "BM not a JPEG at all"));
    view.SetImageFromFile(folders::TextFromPath(bad));
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{
                  "JPEG Library Error: Not a JPEG file: starts with 0x42 0x4d",
                  "Tessaly: The compressed file could not be decoded. This image file cannot be "
                  "displayed."}));
    view.SetImageFromFile(folders::TextFromPath(Pictures() / "missing.jpeg"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Tessaly: The file could not be opened."});
    EXPECT_EQ(Name(c, true), "kept.jpg");
    EXPECT_EQ(Name(c, false), "kept.bmp");
    EXPECT_EQ(TemporaryBmps(), 0);
    EXPECT_FALSE(fs::exists(jackets / "bad.jpg"));

    // The display-size picture cannot be taken (the owner is too small to
    // hold the frame): a failure, and nothing registered.
    Wnd tiny;
    tiny.Create(nullptr, {0, 0, 20, 20}, WS_POPUP | WS_VISIBLE);
    TestView tinyView(CComponentPane::kKindCd, &tiny, &c);
    tinyView.SetImageFromFile(WriteJpeg("fine.jpg", {}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Tessaly: Image setting has failed!"});
    EXPECT_EQ(Name(c, true), "kept.jpg");
    EXPECT_EQ(Name(c, false), "kept.bmp");
    EXPECT_EQ(TemporaryBmps(), 0);
    EXPECT_FALSE(fs::exists(jackets / "fine.jpg"));

    // A disc without tracks: neither converted nor registered.
    JacketComponent empty(&cd.db, CComponent::kKindCdChanger, record, 0);
    TestView emptyView(CComponentPane::kKindCd, &owner, &empty);
    emptyView.SetImageFromFile(WriteJpeg("none.jpg", {}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Name(c, true), "kept.jpg");
}

// A picture dropped from inside the jacket folder is the file another disc
// already names: a later change on either disc leaves it for the other.
TEST_F(JacketViewTest, APictureAnotherRecordNamesIsNotDeletedWhenOneDiscChanges) {
    const int first = cd.AddDisc("First", "First", {{"a", "a", 100}});
    const int second = cd.AddDisc("Second", "Second", {{"b", "b", 100}});
    JacketComponent a(&cd.db, CComponent::kKindCdChanger, first, 1);
    JacketComponent b(&cd.db, CComponent::kKindCdChanger, second, 1);
    TestView viewA(CComponentPane::kKindCd, &owner, &a);
    TestView viewB(CComponentPane::kKindCd, &owner, &b);
    viewA.SetImageFromFile(WriteJpeg("shared.jpg", {.width = 60, .height = 60}));
    const std::string shown = Name(a, false);
    ASSERT_FALSE(shown.empty());
    // The second disc takes the first one's picture from the jacket folder.
    viewB.SetImageFromFile(folders::TextFromPath(jackets / shown));
    EXPECT_EQ(Name(b, true), shown);

    // A new picture for the first disc: its old one is still the second's.
    viewA.SetImageFromFile(WriteJpeg("newer.jpg", {.width = 40, .height = 40}));
    EXPECT_NE(Name(a, false), shown);
    EXPECT_TRUE(fs::exists(jackets / shown));
    DrawOn(owner, viewB);
    EXPECT_EQ(viewB.ChoosePicture(), folders::TextFromPath(jackets / shown));

    // Once no record names the replaced picture, it goes.
    const std::string before = Name(a, false);
    viewA.SetImageFromFile(WriteJpeg("newest.jpg", {.width = 30, .height = 30}));
    EXPECT_FALSE(fs::exists(jackets / before));
    EXPECT_TRUE(fs::exists(jackets / shown));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

// A replaced picture that a database of the program folder names stays,
// whether or not the database is open in this run; a database file that
// cannot be read counts as naming it. Only once none names it does it go.
TEST_F(JacketViewTest, APictureAClosedDatabaseNamesIsNotDeleted) {
    const fs::path folder = COrvalisDoc::DatabaseFolder();
    fs::create_directories(folder);
    const int record = cd.AddDisc("Disc", "Disc", {{"a", "a", 100}});
    JacketComponent c(&cd.db, CComponent::kKindCdChanger, record, 1);
    TestView view(CComponentPane::kKindCd, &owner, &c);
    struct Case {
        const char* name;
        const char* file;  // the database file left in the folder, none when empty
        bool names;        // a record of it names the picture
        bool damaged;      // shorter than its header
        bool kept;
    } const cases[] = {
        {"named by deck B's closed database", "md2.2db", true, false, true},
        {"a database that cannot be read", "md1.2db", false, true, true},
        {"a closed database that does not name it", "pccd.2db", false, false, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A JPEG is shown through the BMP made of it, which a new picture replaces.
        view.SetImageFromFile(
            WriteJpeg("cover" + std::to_string(++n) + ".jpg", {.width = 60, .height = 60}));
        const std::string shown = Name(c, false);
        ASSERT_FALSE(shown.empty());
        ASSERT_TRUE(fs::exists(jackets / shown));
        const fs::path file = folder / k.file;
        fs::remove(file);
        if (k.damaged) {
            ASSERT_TRUE(jpegfiles::WriteFile(file, "short"));
        } else {
            CDiscDatabase other;
            ASSERT_EQ(other.Create(file, kDbKindCd), 0);
            ASSERT_EQ(other.Open(file), 0);
            DiscInfo info;
            CopyText(info.titleA, "Elsewhere");
            const int elsewhere = other.AddDisc(info);
            ASSERT_GE(elsewhere, 0);
            ASSERT_EQ(other.SetJacketSam(elsewhere, k.names ? shown : "other.bmp"), 0);
            ASSERT_EQ(other.Close(), 0);
        }
        const auto stored = ReadWhole(file);
        view.SetImageFromFile(
            WriteJpeg("next" + std::to_string(n) + ".jpg", {.width = 40, .height = 40}));
        EXPECT_NE(Name(c, false), shown);
        EXPECT_EQ(fs::exists(jackets / shown), k.kept);
        // The database was read, never written.
        EXPECT_EQ(ReadWhole(file), stored);
        fs::remove(file);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    }
}

TEST_F(JacketViewTest, OnlyAPlainNameInTheJacketFolderIsDeleted) {
    const int record = cd.AddDisc("Disc", "Disc", {{"a", "a", 100}});
    JacketComponent c(&cd.db, CComponent::kKindCdChanger, record, 1);
    TestView view(CComponentPane::kKindCd, &owner, &c);
    // A name that would lead out of the jacket folder.
    const fs::path outside = jackets.parent_path() / "outside.bmp";
    ASSERT_TRUE(jpegfiles::WriteFile(outside, "keep me"));
    ASSERT_EQ(cd.db.SetJacketOrg(record, "..\\outside.bmp"), 0);
    ASSERT_TRUE(jpegfiles::WriteFile(jackets / "outside.bmp", "keep me too"));
    view.SetImageFromFile(WriteBmp("blue.bmp", 8, 8, 0x0000FF));
    EXPECT_EQ(Name(c, true), "blue.bmp");
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(jackets / "outside.bmp"));
}

TEST_F(JacketViewTest, AnEmptyAlbumsJpegIsConvertedAndAJpegNameShowsTheDefault) {
    doctest::TestDb files{"jacket-files.2db", kDbKindFiles};
    const int album = files.AddDisc("Album", "Album", {});
    JacketComponent deck(&files.db, CComponent::kKindAudioFileDeck, album, 0);
    TestView view(CComponentPane::kKindFiles, &owner, &deck);
    // Without a File Media tree the current item is no album: no picture.
    EXPECT_EQ(view.ChoosePicture(), "");
    EXPECT_EQ(view.GetDefaultPictureId(), CJacketView::kBitmapMusicFile);

    view.SetImageFromFile(WriteJpeg("album.jpeg", {.width = 40, .height = 40, .components = 1}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Name(deck, true), "album.jpeg");
    const std::string converted = Name(deck, false);
    ASSERT_FALSE(converted.empty());
    EXPECT_TRUE(QImage(QString::fromStdString((jackets / converted).string()), "BMP").width() > 0);

    // A JPEG named as the picture to show draws the default picture, and the
    // draw changes no name.
    JacketComponent cdDisc(&cd.db, CComponent::kKindCdChanger,
                           cd.AddDisc("D", "D", {{"a", "a", 1}}), 1);
    TestView cdView(CComponentPane::kKindCd, &owner, &cdDisc);
    ASSERT_EQ(cdDisc.SetJacketOrgFromFile(WriteJpeg("raw.jpg", {}), 0), 0);
    DrawOn(owner, cdView);
    const QImage shown = owner.BackBuffer().copy(QRect(0, 0, 109, 60));
    testpictures::Save(owner.BackBuffer(), "jacket_view_cd_default");
    std::string raw;
    cdDisc.GetJacketOrgPath(raw, 0);
    EXPECT_EQ(cdView.ChoosePicture(), raw);
    ASSERT_EQ(cdDisc.ClearJacketPictures(0), 0);
    DrawOn(owner, cdView);
    EXPECT_EQ(owner.BackBuffer().copy(QRect(0, 0, 109, 60)), shown);
    ASSERT_EQ(cdDisc.SetJacketOrgFromFile(WriteJpeg("raw.jpg", {}), 0), 0);
    EXPECT_EQ(Name(cdDisc, false), "raw.jpg");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

TEST_F(JacketViewTest, TunerPresetJpegWithAnyCaseBmpAndReset) {
    sim::Scenario scenario = sim::Builtin("QX-A230");
    scenario.tuner.preset = 2;
    simtest::SimLink link(scenario);
    ASSERT_EQ(link.driver.CheckPresence(), 0);
    CTunerUnit tuner(CTunerUnit::kAddress, &link.driver, nullptr);
    ASSERT_EQ(tuner.Initialize(), 0);
    CStationDatabase stations(&tuner);
    TestView view(CComponentPane::kKindTuner, &owner, nullptr, &tuner, &stations);
    EXPECT_EQ(view.GetDefaultPictureId(), CJacketView::kBitmapTuner);
    const int band = tuner.GetBand();
    const int n = tuner.GetPresetNumber();
    ASSERT_TRUE(n >= 1 && n != CTunerUnit::kNoPreset) << "the simulated tuner has no preset";
    auto sam = [&] {
        std::string s;
        stations.GetJacketSam(s, band, n);
        return s;
    };
    auto org = [&] {
        std::string s;
        stations.GetJacketOrg(s, band, n);
        return s;
    };

    // ".JPEG" in capitals: the JPEG itself as JacketORG, the display-size
    // BMP as JacketSAM, which is shown.
    view.SetImageFromFile(WriteJpeg("station.JPEG", {.width = 50, .height = 80}));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(org(), folders::TextFromPath(jackets / "station.JPEG"));
    const std::string converted = sam();
    ASSERT_FALSE(converted.empty());
    EXPECT_EQ(view.ChoosePicture(), converted);
    EXPECT_EQ(TemporaryBmps(), 0);
    DrawOn(owner, view);
    testpictures::Save(owner.BackBuffer(), "jacket_view_tuner_jpeg");

    // A BMP: JacketORG, JacketSAM cleared and its converted BMP deleted.
    view.SetImageFromFile(WriteBmp("green.bmp", 20, 20, 0x00FF00));
    EXPECT_EQ(org(), folders::TextFromPath(jackets / "green.bmp"));
    EXPECT_EQ(sam(), "");
    EXPECT_FALSE(fs::exists(folders::PathFromText(converted)));
    DrawOn(owner, view);
    EXPECT_EQ(PictureCentre(owner, view), 0x00FF00u);

    view.ResetImage();
    EXPECT_EQ(org(), "");
    EXPECT_EQ(sam(), "");
    EXPECT_TRUE(fs::exists(jackets / "green.bmp"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

TEST_F(JacketViewTest, TunerWithoutPresetAsksForOne) {
    simtest::SimLink link(sim::Builtin("QX-A230"));  // no preset selected
    ASSERT_EQ(link.driver.CheckPresence(), 0);
    CTunerUnit tuner(CTunerUnit::kAddress, &link.driver, nullptr);
    ASSERT_EQ(tuner.Initialize(), 0);
    CStationDatabase stations(&tuner);
    TestView view(CComponentPane::kKindTuner, &owner, nullptr, &tuner, &stations);
    view.SetImageFromFile(WriteBmp("any.bmp", 4, 4, 0));
    view.ResetImage();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{
                  "Tessaly: " + cp932::FromUtf8("Presetを選択してから画像の登録をしてください。"),
                  "Tessaly: Only images registered to a Preset number can be initialized. \nSelect "
                  "a Preset number first. Then perform the initialization."}));
    EXPECT_FALSE(fs::exists(jackets / "any.bmp"));
}

// In a Sub Window's source panel: the picture sits centred at the top of
// the column, framed, and its menu greys "Initialize image data" while the
// disc has no picture.
TEST(JacketInSourcePanel, PlacedDrawnAndItsMenuGreyed) {
    panelrig::Rig rig(CComponentPane::kKindCd);
    CSourcePanel* panel = rig.view->GetSourcePanel();
    ASSERT_NE(panel, nullptr);
    auto* jacket = dynamic_cast<CJacketView*>(panel->GetJacketPane());
    ASSERT_NE(jacket, nullptr);
    const RECT column = panel->GetRect();
    const RECT picture = jacket->GetPictureRect();
    const int m = (column.right - column.left) / 2;
    EXPECT_EQ(picture.left, column.left + m - 33);
    EXPECT_EQ(picture.top, 32);
    EXPECT_EQ(picture.right, column.left + m + 33);
    EXPECT_EQ(picture.bottom, 77);

    rig.view->InvalidateRect(nullptr, FALSE);
    rig.view->UpdateWindow();
    const QImage& shown = rig.view->BackBuffer();
    EXPECT_EQ(shown.pixel(picture.left, picture.top) & 0xFFFFFF, 0x43107Bu);  // 0x7B1043
    EXPECT_EQ(shown.pixel(picture.right - 1, picture.bottom - 1) & 0xFFFFFF, 0x43107Bu);
    testpictures::Save(shown, "jacket_view_in_source_panel");

    std::vector<UINT> states;
    gui::SetMenuScript([&](const gui::MenuTrackCall& call) {
        states.push_back(call.menu->GetMenuState(CJacketView::kCmdInitializeImage, MF_BYCOMMAND));
        return 0u;
    });
    POINT at{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2};
    rig.view->ClientToScreen(&at);
    panel->OnJacketContextMenu(at);
    gui::SetMenuScript(nullptr);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_NE(states[0] & MF_GRAYED, 0u);
}

}  // namespace
