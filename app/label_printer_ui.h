#pragma once
// What printing labels asks of the windows, on the GUI layer: its boxes
// under the one-box guard, the label program started with an argument list
// (never through a shell), and the export's save dialog. The application
// installs one at start-up (SetLabelPrinterUi) and removes it at exit.
#include "model/label_printer.h"

class CLabelPrinterUi : public ILabelPrinterUi {
public:
    void ShowStop(const std::string& text) override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;
    bool AskCsvPath(std::string& path) override;
};
