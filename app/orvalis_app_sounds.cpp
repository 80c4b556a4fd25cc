// What the program changes outside itself while it runs: the event sounds,
// the backups of the INI files and the MP3 alias. These come with their own
// part of the shell; until then start-up and exit call them and nothing
// outside the program is touched.
#include "app/orvalis_app.h"

void COrvalisApp::BackupSoundScheme() {}

void COrvalisApp::MuteSystemSounds() {}

void COrvalisApp::RestoreSystemSounds() {}

void COrvalisApp::BackupIniFiles() {}

void COrvalisApp::RegisterMp3MciDriver() {}

void COrvalisApp::RegisterMp3Extension() {}

void COrvalisApp::RestoreWinIni() {}
