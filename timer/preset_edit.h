#pragma once
// The URL field of the tuner preset memory: made as a drop-down field, but
// it shows no drop button and ignores presses where it would be, so it is a
// plain skinned text field.
#include <string>

#include "ui/skin_edit.h"

class CPresetEdit : public CSkinEdit {
public:
    CPresetEdit();
    ~CPresetEdit() override;

    void PaintFrame() override;

protected:
    void OnLButtonDown(UINT flags, POINT pt) override;

private:
    std::string m_spare;  // kept with the field; nothing reads it
};
