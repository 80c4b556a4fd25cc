#pragma once
// The tuner preset memory behind the tuner window's Edit button: the user
// tunes the tuner (band, preset, frequency, stereo or mono), types a
// station name and a URL, picks a preset number and presses Memory; the
// tuner stores its frequency there and the station database the name, the
// URL and the frequency. While open the dialog is the tuner's notify
// window, so each status change redraws it, and the application's active
// dialog, so that a quit ends it with IDCANCEL. Its tuner requests are sent
// without waiting, except the store, which waits for the tuner's answer.
#include <string>

#include "model/tuner_unit.h"
#include "platform/gui/bitmap_button.h"
#include "platform/gui/font.h"
#include "timer/preset_edit.h"
#include "ui/freq_spin.h"
#include "ui/menu_drop_down_edit2.h"
#include "ui/number_field.h"
#include "ui/skin_part.h"
#include "ui/skinned_dialog.h"
#include "ui/tuner_spin.h"

class CStationDatabase;

class CPresetMemoryDlg : public CSkinnedDialog {
public:
    static constexpr UINT kTemplateId = 113;
    static constexpr UINT kIdMemory = 1068;
    static constexpr UINT kIdMemoryCancel = 1069;
    // "This Preset is already set.\nDo you want to overwrite ...?"
    static constexpr UINT kTextOverwrite = 61277;
    static constexpr COLORREF kFieldText = 0xFFFFFF;
    static constexpr COLORREF kFieldBack = 0xB06F66;
    static constexpr COLORREF kLabelText = 0x954332;
    static constexpr COLORREF kLabelBack = 0xCCCCCC;
    // What the name and URL fields read when no preset is current.
    static constexpr char kBlankText[] = "                    ";
    static constexpr char kBlankNumber[] = "   ";

    static constexpr RECT kPresetRect{21, 114, 75, 142};
    static constexpr RECT kTargetRect{22, 292, 101, 320};
    static constexpr RECT kFrequencyRect{90, 114, 184, 142};
    static constexpr RECT kNameRect{22, 197, 267, 225};
    static constexpr RECT kUrlRect{22, 243, 267, 271};

    enum Part { kClose, kAmButton, kFmButton, kSwButton, kTunedLamp, kStereo, kMono, kPartCount };

    explicit CPresetMemoryDlg(Wnd* parent = nullptr);
    ~CPresetMemoryDlg() override;

    // The fields and parts, for the tests and the pictures.
    CTunerSpin& GetPresetField() { return m_presetField; }
    CNumberField& GetTargetField() { return m_targetField; }
    CFreqSpin& GetFrequencyField() { return m_frequencyField; }
    CMenuDropDownEdit2& GetNameField() { return m_nameField; }
    CPresetEdit& GetUrlField() { return m_urlField; }
    const CSkinPart& GetPart(Part part) const { return m_parts[part]; }
    const TunerStatus& GetStatus() const { return m_status; }
    // Whether the tuner has SW or LW presets: the third band button.
    bool HasThirdBand() const;

    // The tuner's requests, each sent without waiting.
    void SelectFm();
    void SelectAm();
    void SelectLw();
    void SelectMw();
    void SelectSw();
    void SelectStereo();
    void SelectMono();
    void CancelMemory();
    void TuneFrequency(int band, int frequency);
    void RecallPreset(int band, int preset);
    void SetTunerMode(int mode);
    // Waits for the tuner's answer; its result.
    int StorePreset(int band, int preset);

    // WM_USER+10: the tuner's status changed.
    void OnTunerChanged();
    // Control 1068: stores the tuner's frequency, name and URL in the
    // target preset.
    void OnMemory();
    // Control 1069.
    void OnMemoryCancel();

protected:
    bool OnInitDialog() override;
    // Enter: tunes to the typed frequency; the dialog stays open.
    void OnOK() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnDestroy() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PaintBackground(Dc* dc) override;

private:
    int PresetCount(int band) const;
    // The button that stands for a band: FM, the SW/LW button for bands 2
    // and 4, the AM/MW button for the rest.
    Part BandButton(int band) const;
    void ShowPresetNumber(int withUrl);
    void ShowPresetName();
    void ShowPresetUrl(int mode);
    void DrawBandButtons(Dc* dc);
    void DrawReceptionButtons(Dc* dc);
    void DrawTunedLamp(Dc* dc);
    // Only the chosen one of the band buttons pressed.
    void PressBandButton(Dc* dc, Part chosen);
    // The press on the close button, held until the release.
    void RunCloseButton();
    // No more status changes here; no more quit request.
    void Unregister();
    // The system unit's destination code, 0 when it does not answer.
    int AskDestinationCode();

    Font m_font;
    CSkinPart m_parts[kPartCount];
    BitmapButton m_memoryButton;
    BitmapButton m_memoryCancelButton;
    CTunerSpin m_presetField;
    CNumberField m_targetField;
    CFreqSpin m_frequencyField;
    CMenuDropDownEdit2 m_nameField;
    CPresetEdit m_urlField;
    CTunerUnit* m_tuner = nullptr;
    CStationDatabase* m_stations = nullptr;
    TunerStatus m_status;
    TunerCapabilities m_caps{};
    bool m_created = false;
    bool m_registered = false;
    bool m_storing = false;
};
