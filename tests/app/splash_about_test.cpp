// The splash window (title picture and animation, the video when there is
// one, the close command refused) and the About box with its picture show,
// offscreen. The pictures of both are saved beside the test's files.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/about_picture_show.h"
#include "app/orvalis_app.h"
#include "app/splash_wnd.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/messages.h"
#include "platform/devices/media_player.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/key_state.h"
#include "platform/gui/test_input.h"
#include "platform/gui/video_wnd.h"
#include "platform/gui/wnd.h"
#include "tests/core/test_env.h"
#include "tests/support/real_wait.h"
#include "tests/support/test_pictures.h"

namespace fs = std::filesystem;

namespace {

// The bound of a wait for the program's work: far above what a loaded machine
// needs, in real time (or the clock's, where that ends later), however fast
// the tests run the clock.
constexpr int kPatienceMs = 20000;

bool PumpUntil(const std::function<bool()>& done, int ms) {
    return realwait::PumpUntil(done, ms);
}

// The mask drops the alpha byte, so colours compare by red, green and blue alone.
QRgb At(Wnd* wnd, int x, int y) {
    return wnd->BackBuffer().pixel(x, y) & 0xFFFFFF;
}

// Both sides of a comparison need plain 32-bit pixels, hence the conversion. A failed load is
// reported with its id, but the test goes on.
QImage Loaded(UINT id) {
    Bitmap b;
    EXPECT_TRUE(b.LoadBitmap(id)) << id;
    return b.Image().convertToFormat(QImage::Format_RGB32);
}

// Compares a w by h area at (ax, ay) in one image with the same size at (bx, by) in the other,
// ignoring alpha. Nothing is clipped, so callers must keep both areas inside their images.
bool SameArea(const QImage& a, int ax, int ay, const QImage& b, int bx, int by, int w, int h) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((a.pixel(ax + x, ay + y) & 0xFFFFFF) != (b.pixel(bx + x, by + y) & 0xFFFFFF)) {
                return false;
            }
        }
    }
    return true;
}

// Pixels of the version line's grey inside r.
int GreyPixels(const QImage& image, const QRect& r) {
    int n = 0;
    // QRect's right() and bottom() are the last column and row inside, hence the <=. QRect(20,
    // 150, 120, 18) covers columns 20 to 139 and rows 150 to 167.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xA7A7A7) {
                ++n;
            }
        }
    }
    return n;
}

void Save(const QImage& image, const char* name) {
    EXPECT_FALSE(testpictures::Save(image, QString::fromUtf8(name)).isEmpty()) << name;
}

void Save(Wnd* wnd, const char* name) {
    Save(wnd->BackBuffer(), name);
}

// A player whose position the test sets.
struct FakeVideo {
    long position = 0;
    // The video counts as finished once the position reaches this: 999 still plays, 1000 is over.
    long end = 1000;
    int plays = 0;
    int polls = 0;  // how often the position was asked
    fs::path opened;
};

// Apart from the open flag, the state lives in the FakeVideo, which the test keeps. The test can
// therefore move the position and read the counters after the player itself has been handed over
// through the factory.
class FakePlayer : public MediaPlayer {
public:
    explicit FakePlayer(FakeVideo* v) : m_v(v) {}
    int Open(const fs::path& path) override {
        m_v->opened = path;
        m_open = true;
        return 0;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    int Play() override { return ++m_v->plays, 0; }
    int PlayFrom(long) override { return 0; }
    int Pause() override { return 0; }
    int Resume() override { return 0; }
    int Stop() override { return 0; }
    int Seek(long) override { return 0; }
    // Counting the queries lets a test wait until the splash has seen a new position, with no
    // guess at its timer.
    long GetPosition() override { return ++m_v->polls, m_v->position; }
    long GetEnd() override { return m_v->end; }

private:
    FakeVideo* m_v;
    bool m_open = false;
};

class SplashTest : public ::testing::Test {
protected:
    // Each test starts without a video file, with an owner window and with the splash enabled. The
    // enabling is static state, so the test that turns it off would otherwise affect the ones
    // after it.
    void SetUp() override {
        clk::Set(&m_clock);
        m_folder = coretest::Root() / "program";
        fs::create_directories(m_folder);
        fs::remove(m_folder / "Splash.avi");
        m_app.m_appPath = folders::TextFromPath(m_folder) + "/";
        ASSERT_TRUE(m_owner.Create(nullptr, {0, 0, 300, 60}, WS_POPUP));
        CSplashWnd::EnableSplash(true);
    }
    // The splash goes first, while its owner and the fake video still exist. The factory captures
    // this fixture and the clock is one of its members, so both must be taken out before the
    // fixture is destroyed; the pump in between handles events still pending.
    void TearDown() override {
        CSplashWnd::CloseSplash();
        media::SetPlayerFactory(nullptr);
        m_owner.DestroyWindow();
        msg::PumpFor(20);
        clk::Set(nullptr);
    }
    // Must be called before ShowSplash, which already opens and starts the player.
    void UseFakePlayer() {
        media::SetPlayerFactory([this] { return std::make_unique<FakePlayer>(&m_video); });
    }
    // The fake player only records the path, so for it the bytes do not matter; the file just has
    // to exist.
    void PutVideoFile(const std::string& bytes = "not a video") {
        FILE* f = std::fopen((m_folder / "Splash.avi").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The title band shows one of the animation's frames.
    static bool ShowsAnimationFrame(CSplashWnd* s) {
        // The strip holds ten frames of 400 by 86 in two columns and five rows. Frame 7 lies at x
        // = (7 % 2) * 400 = 400 and y = (7 / 2) * 86 = 258. On the splash the band starts at row
        // 38.
        const QImage strip = Loaded(CSplashWnd::kAnimationStrip);
        const QImage& shown = s->BackBuffer();
        for (int f = 0; f < 10; ++f) {
            if (SameArea(shown, 0, 38, strip, (f % 2) * 400, (f / 2) * 86, 400, 86)) {
                return true;
            }
        }
        return false;
    }
    // Compares rows 180 to 223, the bottom of the 224-row window. The animation band ends at row
    // 123, so this holds whichever frame is showing.
    static bool ShowsTitlePicture(CSplashWnd* s) {
        // Below the band and away from the version line.
        return SameArea(s->BackBuffer(), 0, 180, Loaded(CSplashWnd::kTitleBitmap), 0, 180, 400, 44);
    }

    clk::ScaledClock m_clock{10.0};
    COrvalisApp m_app;
    Wnd m_owner;
    fs::path m_folder;
    FakeVideo m_video;
};

TEST_F(SplashTest, DisabledShowsNothingAndClosingDoesNothing) {
    CSplashWnd::EnableSplash(false);
    CSplashWnd::ShowSplash(&m_owner);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    CSplashWnd::CloseSplash();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, WithoutVideoTitlePictureVersionAndAnimationAtOnce) {
    CSplashWnd::ShowSplash(&m_owner);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsWindowVisible());
    EXPECT_EQ(s->GetOwner(), &m_owner);
    const RECT client = s->GetClientRect();
    EXPECT_EQ(client.Width(), 400);
    EXPECT_EQ(client.Height(), 224);
    EXPECT_EQ(s->GetVideoWnd(), nullptr);
    EXPECT_TRUE(s->IsAnimating());
    // A second show keeps the one there is.
    CSplashWnd::ShowSplash(&m_owner);
    EXPECT_EQ(CSplashWnd::Current(), s);
    // IsAnimating can be true before a frame has been drawn, so the picture itself is waited for.
    ASSERT_TRUE(PumpUntil([&] { return ShowsAnimationFrame(s); }, kPatienceMs));
    EXPECT_TRUE(ShowsTitlePicture(s));
    EXPECT_GT(GreyPixels(s->BackBuffer(), QRect(20, 150, 120, 18)), 20);
    // Columns 0 to 17 hold none of the grey, which shows that the version text starts to the right
    // of this margin.
    EXPECT_EQ(GreyPixels(s->BackBuffer(), QRect(0, 125, 18, 50)), 0);
    Save(s, "splash");
    {
        // The row of icons keeps clear of the line of text above it: the
        // text's lowest bright row lies above the icons' top row.
        const QImage& shot = s->BackBuffer();
        // Both limits start at the far end of what is sought: textBottom grows to the lowest text
        // row found, iconTop shrinks to the highest icon row.
        int textBottom = 0;
        int iconTop = shot.height();
        for (int y = 160; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                // Full-ink pixels only: the text's 0xA0A8C8, the icons' 0x6070A8.
                const QColor c = shot.pixelColor(x, y);
                // The line's descenders lie left of the icons.
                if (x < 200 && c.red() >= 0x90) {
                    textBottom = std::max(textBottom, y);
                } else if (x >= 200 && std::abs(c.red() - 0x60) <= 8 &&
                           std::abs(c.blue() - 0xA8) <= 8) {
                    iconTop = std::min(iconTop, y);
                }
            }
        }
        // A difference of 2 leaves one free row: with text down to row 200 and icons from row 202,
        // row 201 is clear.
        EXPECT_GE(iconTop - textBottom, 2) << textBottom << " " << iconTop;
    }
    CSplashWnd::CloseSplash();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // A later show makes a new one.
    CSplashWnd::ShowSplash(&m_owner);
    // Compared with null and not with the old pointer, since a new window may be given the address
    // of the closed one.
    EXPECT_NE(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, VideoPlaysToItsEndThenTitleAndAnimation) {
    UseFakePlayer();
    PutVideoFile();
    CSplashWnd::ShowSplash(&m_owner);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetVideoWnd(), nullptr);
    EXPECT_EQ(m_video.opened, m_folder / "Splash.avi");
    EXPECT_EQ(m_video.plays, 1);
    EXPECT_TRUE(s->IsWindowVisible());
    EXPECT_FALSE(s->IsAnimating());
    m_video.position = 999;
    // The splash has looked at the position since: one short of the end.
    const int polls = m_video.polls;
    // The counter was read after the position was set to 999, so any further query has seen 999.
    // Only then does it mean something that the video is still there.
    ASSERT_TRUE(PumpUntil([&] { return m_video.polls > polls; }, kPatienceMs));
    EXPECT_NE(s->GetVideoWnd(), nullptr);
    EXPECT_FALSE(s->IsAnimating());
    // Reaching the end removes the video window and starts the animation.
    m_video.position = 1000;
    ASSERT_TRUE(PumpUntil([&] { return s->IsAnimating(); }, kPatienceMs));
    EXPECT_EQ(s->GetVideoWnd(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsAnimationFrame(s); }, kPatienceMs));
    EXPECT_TRUE(ShowsTitlePicture(s));
    EXPECT_GT(GreyPixels(s->BackBuffer(), QRect(20, 150, 120, 18)), 20);
}

TEST_F(SplashTest, VideoWindowThatCannotBeMadeLeavesThePictureWithoutAnimation) {
    // An empty pointer from the factory means that no video window can be made. This differs from
    // a file the player refuses, which counts as a video that has ended and does start the
    // animation.
    media::SetPlayerFactory([] { return std::unique_ptr<MediaPlayer>(); });
    PutVideoFile();
    CSplashWnd::ShowSplash(&m_owner);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetVideoWnd(), nullptr);
    // Something that must not happen cannot be waited for, so a fixed time is given in which an
    // animation would have started.
    msg::PumpFor(300);
    EXPECT_FALSE(s->IsAnimating());
    EXPECT_TRUE(ShowsTitlePicture(s));
    EXPECT_GT(GreyPixels(s->BackBuffer(), QRect(20, 150, 120, 18)), 20);
}

TEST_F(SplashTest, FileThePlayerRefusesEndsTheVideoAtOnce) {
    // No factory is set here, so the program's own player gets these bytes and has to turn them
    // down.
    PutVideoFile("RIFF but nothing a decoder takes");
    CSplashWnd::ShowSplash(&m_owner);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return s->IsAnimating(); }, kPatienceMs));
    EXPECT_EQ(s->GetVideoWnd(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return ShowsAnimationFrame(s); }, kPatienceMs));
}

TEST_F(SplashTest, CloseCommandsAreRefusedAndNotificationCodeTwoStartsTheAnimation) {
    UseFakePlayer();
    PutVideoFile();
    CSplashWnd::ShowSplash(&m_owner);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    // Windows uses the low four bits of a system command itself, so a close can arrive as any
    // value from SC_CLOSE to SC_CLOSE | 15. All sixteen must be refused.
    for (WPARAM low = 0; low < 16; ++low) {
        s->SendMessage(WM_SYSCOMMAND, SC_CLOSE | low, 0);
    }
    // The window manager's close (Alt+F4, its close button).
    s->close();
    // A close that was only queued gets its chance to run before the window is checked.
    msg::PumpFor(50);
    ASSERT_EQ(CSplashWnd::Current(), s);
    EXPECT_TRUE(s->IsWindowVisible());
    EXPECT_TRUE(s->GetSafeHwnd() != nullptr);
    // A notification with code 2 starts the animation; the video stays.
    s->SendMessage(WM_COMMAND, MAKELONG(7, 1), 0);
    EXPECT_FALSE(s->IsAnimating());
    // WM_COMMAND carries the id in the low word and the notification code in the high word. The id
    // 7 is the same as in the message before, so the code alone makes the difference.
    s->SendMessage(WM_COMMAND, MAKELONG(7, CSplashWnd::kStartAnimationCode), 0);
    EXPECT_TRUE(s->IsAnimating());
    EXPECT_NE(s->GetVideoWnd(), nullptr);
}

TEST_F(SplashTest, OwnerGoingFirstTakesTheSplashWithIt) {
    CSplashWnd::ShowSplash(&m_owner);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    // Destroying the owner must also clear the splash's static pointer, or the CloseSplash below
    // and the one in TearDown would work on a window that is gone.
    m_owner.DestroyWindow();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    msg::PumpFor(20);
    CSplashWnd::CloseSplash();
}

// A real video made with GStreamer's own tools: its pictures reach the
// splash at the video's size, and its end brings the title picture.
TEST_F(SplashTest, RealVideoShowsItsPicturesThenTheTitle) {
    ::setenv("TESSALY_AUDIO_SINK", "fake", 1);
    const fs::path avi = m_folder / "Splash.avi";
    // Four frames at ten per second make 0.4 s of plain red at 160 by 120, which the checks on
    // length, size and colour below rely on. The quotes keep a blank in the path from splitting
    // the argument.
    const std::string command =
        "gst-launch-1.0 -q videotestsrc num-buffers=4 pattern=red ! "
        "video/x-raw,width=160,height=120,framerate=10/1 ! jpegenc ! avimux ! filesink "
        "location='" +
        avi.string() + "' >/dev/null 2>&1";
    // The command has to finish before ShowSplash, which looks for the file when it is called.
    // Anything but 0 means that no usable video was made, and the test stops.
    ASSERT_EQ(std::system(command.c_str()), 0);
    CSplashWnd::ShowSplash(&m_owner);
    CSplashWnd* s = CSplashWnd::Current();
    ASSERT_NE(s, nullptr);
    VideoWnd* video = s->GetVideoWnd();
    ASSERT_NE(video, nullptr);
    // 4 frames / 10 per second = 400 ms, with 20 ms allowed either way.
    ASSERT_NEAR(video->GetEnd(), 400, 20);
    msg::PumpFor(30);
    // Still the video: a late turn of this thread must not find it gone.
    ASSERT_EQ(s->GetVideoWnd(), video);
    Save(video, "splash_video_window");
    EXPECT_EQ(video->width(), 160);
    EXPECT_EQ(video->height(), 120);
    // JPEG does not keep colours exactly, so the centre pixel is checked against ranges and not
    // against pure red.
    const QRgb red = At(video, 80, 60);
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    EXPECT_LT(qBlue(red), 60);
    // grab() also draws the child windows, so this picture holds the splash together with the
    // video on it.
    Save(s->grab().toImage(), "splash_video");
    EXPECT_FALSE(s->IsAnimating());
    // Real time: the video is 0.4 s long.
    ASSERT_TRUE(PumpUntil([&] { return s->IsAnimating(); }, kPatienceMs));
    EXPECT_EQ(s->GetVideoWnd(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsAnimationFrame(s); }, kPatienceMs));
    EXPECT_TRUE(ShowsTitlePicture(s));
}

// ---- the picture show ----

// A strip whose every pixel says which picture and which point it is.
QImage CodedStrip(int pictures) {
    // Pixel (5, 7) of picture 2 becomes the colour (3, 6, 8). The values run from 1 to 80 at most,
    // so no coded pixel is white, and white can stand for "nothing drawn".
    QImage strip(80 * pictures, 80, QImage::Format_RGB32);
    for (int p = 0; p < pictures; ++p) {
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                strip.setPixel(p * 80 + x, y, qRgb(p + 1, x + 1, y + 1));
            }
        }
    }
    return strip;
}

struct Piece {
    int picture;
    QRect rect;  // in picture coordinates
    std::uint32_t pauseMs;
    // The comparison of whole vectors in the test needs this operator, and the stream operator
    // below lets a mismatch print as readable pieces.
    bool operator==(const Piece& o) const {
        return picture == o.picture && rect == o.rect && pauseMs == o.pauseMs;
    }
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << "picture " << p.picture << " (" << p.rect.x() << "," << p.rect.y() << " "
              << p.rect.width() << "x" << p.rect.height() << ") " << p.pauseMs << " ms";
}

// At every pause: what was drawn since the last (the destination is wiped
// white after each look), checked to be the right part of one picture.
class PieceClock : public clk::Clock {
public:
    // The target is borrowed and must outlive the clock's use. The origin is where the picture's
    // top left corner belongs in it.
    PieceClock(QImage* target, QPoint origin) : m_target(target), m_origin(origin) {}
    // Time moves only through Sleep, so the pauses of the show cost no real time.
    std::uint64_t Now() override { return m_now; }
    std::chrono::nanoseconds RealDuration(std::uint64_t ms) override {
        return std::chrono::milliseconds(ms);
    }
    // Relies on the show pausing after each piece it draws. The non-white pixels are joined into
    // one bounding rectangle, and each colour is decoded to tell which picture it came from and
    // whether it landed on its own place.
    void Sleep(std::uint32_t ms) override {
        m_now += ms;
        QRect drawn;
        int picture = -1;
        bool faithful = true;
        for (int y = 0; y < m_target->height(); ++y) {
            for (int x = 0; x < m_target->width(); ++x) {
                const QRgb c = m_target->pixel(x, y) & 0xFFFFFF;
                if (c == 0xFFFFFF) {
                    continue;
                }
                const QPoint at(x - m_origin.x(), y - m_origin.y());
                drawn |= QRect(at, QSize(1, 1));
                picture = qRed(c) - 1;
                // Green and blue hold the source point plus one. A pixel coded (3, 6, 8) is right
                // only at point (5, 7) relative to the origin.
                faithful = faithful && qGreen(c) - 1 == at.x() && qBlue(c) - 1 == at.y();
            }
        }
        EXPECT_TRUE(faithful) << "a piece drawn away from its place";
        // If nothing was drawn before the pause, the entry has picture -1 and an empty rectangle,
        // which matches no expected piece.
        pieces.push_back({picture, drawn, ms});
        // White again, so the next pause sees only what was drawn after this one.
        m_target->fill(Qt::white);
    }
    std::vector<Piece> pieces;

private:
    QImage* m_target;
    QPoint m_origin;
    std::uint64_t m_now = 0;
};

// A picture of 80 by 80 is cut into ten columns and ten rows of 8 pixels: column 3, row 2 starts
// at (24, 16).
QRect BlockAt(int column, int row) {
    return QRect(column * 8, row * 8, 8, 8);
}

// Works out the pieces independently of the show. Effect 0 has 10 steps of 50 ms; the others draw
// each of the 100 blocks once, with 10 ms after each.
std::vector<Piece> Expected(int picture, int effect) {
    std::vector<Piece> out;
    if (effect == 0) {
        for (int k = 1; k <= 10; ++k) {
            // Squares growing from the centre: k = 1 gives an inset of 36 and a size of 8, k = 10
            // an inset of 0 and the full 80.
            const int in = 4 * (10 - k);
            out.push_back({picture, QRect(in, in, 80 - 2 * in, 80 - 2 * in), 50});
        }
    } else if (effect == 1) {
        // Walk right, turning clockwise at an edge or a block already drawn.
        bool seen[10][10] = {};
        int c = 0, r = 0, dc = 1, dr = 0;
        for (int n = 0; n < 100; ++n) {
            seen[c][r] = true;
            out.push_back({picture, BlockAt(c, r), 10});
            const int nc = c + dc, nr = r + dr;
            // The range tests come first, so seen is not read outside its bounds. At (9, 0) the
            // next column would be 10, so the walk turns down to (9, 1).
            if (nc < 0 || nc > 9 || nr < 0 || nr > 9 || seen[nc][nr]) {
                const int t = dc;
                // (dc, dr) becomes (-dr, dc): right turns to down, down to left, left to up and up
                // to right, as rows count downwards.
                dc = -dr;
                dr = t;
            }
            c += dc;
            r += dr;
        }
    } else if (effect == 2) {
        // Even columns first, then the odd ones between them, each from top to bottom.
        for (int column : {0, 2, 4, 6, 8, 1, 3, 5, 7, 9}) {
            for (int r = 0; r < 10; ++r) {
                out.push_back({picture, BlockAt(column, r), 10});
            }
        }
    } else {
        // A winding path: row 0 runs from column 0 to 9, row 1 from 9 back to 0, and so on.
        for (int r = 0; r < 10; ++r) {
            for (int i = 0; i < 10; ++i) {
                out.push_back({picture, BlockAt(r % 2 == 0 ? i : 9 - i, r), 10});
            }
        }
    }
    return out;
}

TEST(AboutPictureShowTest, PiecesOfEveryEffectInOrderAndTheCycleOfPicturesAndEffects) {
    Bitmap strip;
    ASSERT_TRUE(strip.Attach(CodedStrip(8)));
    Bitmap target;
    ASSERT_TRUE(target.CreateBitmap(200, 140, 32));
    // The clock takes any other colour for something drawn, so the target must be white before the
    // first piece.
    target.Image().fill(Qt::white);
    Dc dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&target);
    // The offsets are no multiples of the block size and differ from each other, so a wrong or
    // swapped origin shows up as a displaced piece.
    const QPoint origin(57, 31);
    PieceClock clock(&target.Image(), origin);
    clk::Set(&clock);
    CAboutPictureShow show(&strip);
    EXPECT_EQ(show.GetPictureCount(), 8);
    // Nine pictures: all eight and the first again, with the effects 0 to 3
    // over and over.
    for (int call = 0; call < 9; ++call) {
        SCOPED_TRACE("picture " + std::to_string(call));
        // Before the call these name what ShowNext is about to draw. Call 8 is back at picture 0
        // with effect 0.
        EXPECT_EQ(show.GetPicture(), call % 8);
        EXPECT_EQ(show.GetEffect(), call % 4);
        clock.pieces.clear();
        // The rectangle is only 40 high, yet pieces of the full 80 rows are expected: its height
        // must neither cut nor shrink the picture.
        const RECT destination{origin.x(), origin.y(), origin.x() + 80, origin.y() + 40};
        show.ShowNext(&dc, destination);
        EXPECT_EQ(clock.pieces, Expected(call % 8, call % 4));
    }
    // The clock is a local object, so it must not stay installed after the test.
    clk::Set(nullptr);
}

// ---- the About box ----

TEST(AboutDlgTest, VersionLineNamesTheProgramAndTheKit) {
    EXPECT_EQ(CAboutDlg::VersionLine(0), "Ver 1.05E   PORT-SET Ver 0.0");
    // The high byte is the number before the point and the low byte the one after it, both in
    // decimal: 0x0102 gives 1.2 and 0xFF0A gives 255.10.
    EXPECT_EQ(CAboutDlg::VersionLine(0x0102), "Ver 1.05E   PORT-SET Ver 1.2");
    EXPECT_EQ(CAboutDlg::VersionLine(0xFF0A), "Ver 1.05E   PORT-SET Ver 255.10");
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override { clk::Set(&m_clock); }
    // The modal hook, the key state and the clock are global. The hooks also refer to locals of
    // their tests, so none of this may remain for the next test.
    void TearDown() override {
        Dialog::SetModalHook(nullptr);
        gui::SetKeyDown(VK_CONTROL, false);
        clk::Set(nullptr);
    }
    clk::ScaledClock m_clock{40.0};
    COrvalisApp m_app;
};

TEST_F(AboutBoxTest, PictureAndVersionAndAClickCloses) {
    bool checked = false;
    // DoModal blocks until the box closes, so the checks run from this hook, and its click at the
    // end is what lets DoModal return.
    Dialog::SetModalHook([&](Dialog& d) {
        auto& about = static_cast<CAboutDlg&>(d);
        const RECT client = about.GetClientRect();
        EXPECT_EQ(client.Width(), 400);
        EXPECT_EQ(client.Height(), 224);
        EXPECT_FALSE(about.IsShowRunning());
        // The hook runs inside a posted event, which holds back the paint.
        about.UpdateWindow();
        const QImage& shown = about.BackBuffer();
        // Only the top 140 rows are compared, as the version line is drawn over the picture below
        // them.
        EXPECT_TRUE(SameArea(shown, 0, 0, Loaded(400), 0, 0, 400, 140));
        Save(&about, "about");
        EXPECT_GT(GreyPixels(shown, QRect(20, 150, 300, 18)), 40);
        gui::test::Click(&about, 200, 100);
        checked = true;
    });
    EXPECT_EQ(CAboutDlg(nullptr).DoModal(), 0);
    // Shows that the hook really ran; without it the test could pass with none of its checks made.
    EXPECT_TRUE(checked);
}

TEST_F(AboutBoxTest, CtrlHeldRunsThePictureShowEveryTwoSecondsUntilAClick) {
    // The key has to be down before the box opens, because that is when the picture show is
    // chosen.
    gui::SetKeyDown(VK_CONTROL, true);
    m_app.m_kitVersion = 0x0103;
    const QImage strip = Loaded(553);
    // Before the box starts its timer: the hook itself may run late.
    const std::uint64_t opened = clk::Now();
    Dialog::SetModalHook([&](Dialog& d) {
        auto& about = static_cast<CAboutDlg&>(d);
        // Released at once: the show must go on without the key.
        gui::SetKeyDown(VK_CONTROL, false);
        ASSERT_TRUE(about.IsShowRunning());
        const CAboutPictureShow* show = about.GetPictureShow();
        ASSERT_NE(show, nullptr);
        // GetPicture names the next picture, so 1 means that picture 0 has been shown. That is why
        // the area is compared with the first 80 columns of the strip.
        ASSERT_TRUE(PumpUntil([&] { return show->GetPicture() == 1; }, kPatienceMs));
        EXPECT_GE(clk::Now() - opened, 2000u);
        EXPECT_TRUE(SameArea(about.BackBuffer(), 312, 42, strip, 0, 0, 80, 80));
        ASSERT_TRUE(PumpUntil([&] { return show->GetPicture() == 2; }, kPatienceMs));
        EXPECT_EQ(show->GetEffect(), 2);
        // The second picture starts at column 80 of the strip.
        EXPECT_TRUE(SameArea(about.BackBuffer(), 312, 42, strip, 80, 0, 80, 80));
        Save(&about, "about_show");
        gui::test::Click(&about, 5, 5);
        // The box is asked again, because the click ends the show and the pointer taken earlier
        // must not be used after it.
        EXPECT_EQ(about.GetPictureShow(), nullptr);
    });
    EXPECT_EQ(CAboutDlg(nullptr).DoModal(), 0);
}

}  // namespace
