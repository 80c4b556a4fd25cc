/*
 * Passes the label printer's requests for a stop box, a program start and a save path on to the
 * GUI layer.
 */
#include "app/label_printer_ui.h"

#include "platform/core/message_box.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/shell.h"
#include "ui/error_box.h"

void CLabelPrinterUi::ShowStop(const std::string& text) {
    CErrorBox().Show(text, msgbox::MB_OK | msgbox::MB_ICONSTOP);
}

bool CLabelPrinterUi::StartProgram(const std::string& program,
                                   const std::vector<std::string>& args) {
    return gui::StartProgram(program, args);
}

bool CLabelPrinterUi::AskCsvPath(std::string& path) {
    gui::FileDialogCall call;
    call.save = true;
    call.fileName = "temp.csv";
    call.defaultExt = "csv";
    call.filter = "CSV FILE (*.csv)|*.csv||";
    call.overwritePrompt = true;
    path = gui::GetSaveFileName(nullptr, call);
    // An empty path stands for a cancelled dialog, so the caller gets false.
    return !path.empty();
}
