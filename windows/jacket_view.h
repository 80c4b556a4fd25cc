#pragma once
// The jacket picture at the top of a source panel: the picture of the
// window's current disc, album or tuner preset (or of the disc selected in
// the Disc Library) fitted into a 66 x 45 frame, or a default picture for
// the kind. It registers a picture file dropped on it (a BMP as it is, a
// JPEG converted to a BMP at display size), removes the current item's
// picture, offers that in a context menu, and a click on it selects every
// track of the current disc. A pane: it draws through its owner's DC and
// holds no picture between draws.
#include <string>

#include "platform/core/types.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/brush.h"
#include "platform/gui/geometry.h"
#include "ui/component_pane.h"

class CItemPane;
class CTrackListPane;
class QImage;

// Loads a picture file (code-page path) as a BMP, whatever its name says:
// a JPEG or anything else is no picture. false when it is none.
bool LoadJacketBitmap(const std::string& path, Bitmap& out);

// The JPEG decoder's message, in a box of its own over the active window.
void ShowJpegError(const std::string& text);

class CJacketView : public CComponentPane {
public:
    static constexpr int kPictureWidth = 66;
    static constexpr int kPictureHeight = 45;
    static constexpr COLORREF kFillColour = 0xA07284;
    static constexpr COLORREF kFrameColour = 0x7B1043;
    // Default pictures.
    static constexpr UINT kBitmapDiscLibrary = 938;
    static constexpr UINT kBitmapCd = 602;
    static constexpr UINT kBitmapMd = 604;
    static constexpr UINT kBitmapOther = 605;
    static constexpr UINT kBitmapTuner = 606;
    static constexpr UINT kBitmapAlbum = 935;
    static constexpr UINT kBitmapFolder = 936;
    static constexpr UINT kBitmapMusicFile = 937;
    // The jacket menu and its one command, handled by the owner.
    static constexpr UINT kJacketMenu = 632;
    static constexpr UINT kCmdInitializeImage = 32825;
    // Messages.
    static constexpr UINT kTextCannotDisplay = 63162;
    static constexpr UINT kTextCannotOpen = 63167;
    static constexpr UINT kTextCannotDecode = 63168;
    static constexpr UINT kTextWrongFormat = 63180;
    static constexpr char kJpegErrorCaption[] = "JPEG Library Error";
    // Results of ConvertJpeg besides the converter's own.
    static constexpr int kErrNoTempName = -3;
    static constexpr int kErrNotSaved = -4;

    CJacketView(int kind, Wnd* owner, int flags);
    ~CJacketView() override;

    // The source panel's rectangle: the picture sits centred at its top.
    void SetFrame(int left, int top, int right, int bottom);
    void Draw(Dc* dc) override;
    int SetKind(int kind);
    int SetDisc(int disc) override;
    // What the view reads of its panel: the File Media tree (the music-file
    // deck's current item) and the Disc Library's media list. Not owned;
    // null while the panel has none.
    void SetSourceLists(CItemPane* fileTree, CItemPane* mediaList);

    // A click on the picture.
    void SelectAllTracks();
    void ShowContextMenu(Wnd* window, int screenX, int screenY);
    // Registers a picture file (code-page path) for the current item.
    void SetImageFromFile(const std::string& path);
    // Converts the JPEG into a new display-size BMP (out: its path, a
    // temporary file the caller stores and removes): 1 done, 0 the decoder
    // failed, below 0 another failure; each shown to the user.
    int ConvertJpeg(const std::string& source, std::string& out);
    // "Initialize image data": the current item's picture names removed.
    void ResetImage();

    const RECT& GetPictureRect() const { return m_picture; }
    BOOL HitPicture(POINT clientPt) const;
    // The picture fitted into a frame of frameWidth x frameHeight: scaled to
    // the frame's height, or to its width when then too wide; centred, at
    // least 1 pixel each way. Empty for an empty source.
    static RECT FitToFrame(int width, int height, int frameWidth, int frameHeight);
    // The default picture for the kind and view mode now.
    UINT GetDefaultPictureId();
    // The file the picture comes from now (code-page path); empty for none.
    std::string ChoosePicture();

private:
    // Draws bitmap fitted into the picture rectangle; false, drawing
    // nothing, when it cannot be drawn.
    bool StretchToFrame(Dc* dc, const Bitmap& bitmap);
    int ClearOrgName();
    // The registration's steps for a preset and for a disc or album.
    void RegisterForPreset(const std::string& path, bool isJpeg);
    void RegisterForDisc(const std::string& path, bool isJpeg);
    // Removes the converted BMP; false, with the failure shown, unless
    // result is 0.
    bool EndRegistration(int result, const std::string& converted);
    // Draws the converted BMP at display size on the owner and stores what
    // the owner then shows in the same file: 1, or kErrNotSaved (the file
    // removed).
    int ShowConverted(const std::string& path);
    bool SaveFrameAsBmp(const std::string& path);
    static std::string MakeDib(const QImage& image);
    static bool WriteBmpFile(const std::string& path, const std::string& dib);
    // The display panel's track list of this side while it shows it.
    CTrackListPane* ShownTrackList() const;
    bool HasPictureName();
    bool HasPreset() const;

    RECT m_picture{};
    RECT m_bitmapRect{};
    Bitmap m_default;
    Brush m_frameBrush;
    CItemPane* m_fileTree = nullptr;
    CItemPane* m_mediaList = nullptr;
};
