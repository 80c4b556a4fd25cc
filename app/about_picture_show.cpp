/*
 * Draws the pictures of a horizontal strip in turn, building each from small copies with a pause
 * after every copy. ShowNext picks the source offset and the effect, the effect decides the order
 * and size of the pieces, and DrawPiece copies, repaints and sleeps. The picture and effect
 * counters move on after the drawing.
 */
#include "app/about_picture_show.h"

#include "platform/core/clock.h"
#include "platform/gui/wnd.h"

namespace {

// 80 / 8 = 10 blocks a side, so a block effect makes 100 copies.
constexpr int kBlocks = CAboutPictureShow::kPictureSize / CAboutPictureShow::kBlock;

RECT Block(int column, int row) {
    constexpr int b = CAboutPictureShow::kBlock;
    return {column * b, row * b, column * b + b, row * b + b};
}

}  // namespace

// A part picture at the strip's end is dropped: 250 pixels give 250 / 80 = 3 pictures. A null
// strip gives 0, which makes ShowNext return at once.
CAboutPictureShow::CAboutPictureShow(Bitmap* strip)
    : m_pictureCount(strip != nullptr ? strip->Width() / kPictureSize : 0) {
    m_strip.CreateCompatibleDC(nullptr);
    if (strip != nullptr) {
        m_strip.SelectObject(strip);
    }
}

CAboutPictureShow::~CAboutPictureShow() {
    m_strip.DeleteDC();
}

void CAboutPictureShow::ShowNext(Dc* dc, const RECT& destination) {
    if (m_pictureCount <= 0) {
        return;
    }
    m_destination = destination;
    // Pictures lie side by side, so picture 2 starts at 160 for a destination 80 wide; the width
    // must equal kPictureSize to agree with m_pictureCount.
    const int sourceX = destination.Width() * m_picture;
    switch (m_effect) {
        case 0:
            OpenFromCentre(dc, sourceX);
            break;
        case 1:
            Spiral(dc, sourceX);
            break;
        case 2:
            ColumnWipes(dc, sourceX);
            break;
        default:
            ZigzagRows(dc, sourceX);
            break;
    }
    m_picture = (m_picture + 1) % m_pictureCount;
    m_effect = (m_effect + 1) % kEffects;
}

void CAboutPictureShow::DrawPiece(Dc* dc, int sourceX, const RECT& piece, int pauseMs) {
    const int x = m_destination.left + piece.left;
    const int y = m_destination.top + piece.top;
    dc->BitBlt(x, y, piece.Width(), piece.Height(), &m_strip, sourceX + piece.left, piece.top,
               SRCCOPY);
    // The pause blocks the window's thread; the piece is put on the screen
    // first so that the effect is seen as it runs.
    if (Wnd* wnd = dc->GetWindow()) {
        wnd->repaint(x, y, piece.Width(), piece.Height());
    }
    clk::Sleep(static_cast<std::uint32_t>(pauseMs));
}

void CAboutPictureShow::OpenFromCentre(Dc* dc, int sourceX) {
    for (int k = 1; k <= kBlocks; ++k) {
        RECT piece = m_pictureRect;
        // The square grows by 4 pixels a side per step: k = 1 insets by 36 and shows 36 to 44, k =
        // 10 insets by 0 and shows the whole picture.
        InflateRect(&piece, -4 * (kBlocks - k), -4 * (kBlocks - k));
        DrawPiece(dc, sourceX, piece, kOpeningPauseMs);
    }
}

void CAboutPictureShow::Spiral(Dc* dc, int sourceX) {
    // Clockwise rings from the outside in, each from its top left.
    for (int ring = 0; ring < kBlocks / 2; ++ring) {
        const int last = kBlocks - 1 - ring;
        for (int c = ring; c <= last; ++c) {
            DrawPiece(dc, sourceX, Block(c, ring), kBlockPauseMs);
        }
        for (int r = ring + 1; r <= last; ++r) {
            DrawPiece(dc, sourceX, Block(last, r), kBlockPauseMs);
        }
        for (int c = last - 1; c >= ring; --c) {
            DrawPiece(dc, sourceX, Block(c, last), kBlockPauseMs);
        }
        // Stops short of the ring's first block, which is drawn already; ring 0 thus takes 10 + 9
        // + 9 + 8 = 36 blocks.
        for (int r = last - 1; r > ring; --r) {
            DrawPiece(dc, sourceX, Block(ring, r), kBlockPauseMs);
        }
    }
}

void CAboutPictureShow::ColumnWipes(Dc* dc, int sourceX) {
    for (int first : {0, 1}) {
        for (int c = first; c < kBlocks; c += 2) {
            for (int r = 0; r < kBlocks; ++r) {
                DrawPiece(dc, sourceX, Block(c, r), kBlockPauseMs);
            }
        }
    }
}

void CAboutPictureShow::ZigzagRows(Dc* dc, int sourceX) {
    for (int r = 0; r < kBlocks; ++r) {
        for (int i = 0; i < kBlocks; ++i) {
            // Odd rows run backwards: in row 1, i = 0 gives column 9.
            const int c = r % 2 == 0 ? i : kBlocks - 1 - i;
            DrawPiece(dc, sourceX, Block(c, r), kBlockPauseMs);
        }
    }
}
