#pragma once
// The About box's hidden picture show: the pictures of a strip one after
// another at one place, each brought in with the next of four effects
// (opening from the centre, spiral, column wipes, zigzag rows). A picture's
// effect runs to its end, pauses included, before ShowNext returns.
#include "platform/gui/bitmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/geometry.h"

class CAboutPictureShow {
public:
    static constexpr int kPictureSize = 80;
    static constexpr int kBlock = 8;
    static constexpr int kEffects = 4;
    static constexpr int kOpeningPauseMs = 50;
    static constexpr int kBlockPauseMs = 10;

    // The strip stays the caller's and must outlive the show.
    explicit CAboutPictureShow(Bitmap* strip);
    virtual ~CAboutPictureShow();
    CAboutPictureShow(const CAboutPictureShow&) = delete;
    CAboutPictureShow& operator=(const CAboutPictureShow&) = delete;

    // Draws the next picture with its top left at the destination's.
    void ShowNext(Dc* dc, const RECT& destination);

    int GetEffect() const { return m_effect; }
    int GetPicture() const { return m_picture; }
    int GetPictureCount() const { return m_pictureCount; }

private:
    void OpenFromCentre(Dc* dc, int sourceX);
    void Spiral(Dc* dc, int sourceX);
    void ColumnWipes(Dc* dc, int sourceX);
    void ZigzagRows(Dc* dc, int sourceX);
    // Copies one piece of the picture (picture coordinates) and pauses.
    void DrawPiece(Dc* dc, int sourceX, const RECT& piece, int pauseMs);

    int m_effect = 0;
    int m_picture = 0;
    int m_pictureCount = 0;
    RECT m_pictureRect{0, 0, kPictureSize, kPictureSize};
    RECT m_destination{};
    Dc m_strip;
};
