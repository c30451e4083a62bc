// The library's modules and their start-up and shut-down work. The library frame
// (TAVKey70.cpp) runs the start-up work in the order below when the library is loaded and
// the shut-down work in the reverse order when it is unloaded. Each module defines its two
// functions in its own folder.
#pragma once

namespace tav {

void unitTranslate_Start();
void unitTranslate_Stop();
void frmBase_Start();
void frmBase_Stop();
void frmBaseDialog_Start();
void frmBaseDialog_Stop();
void frmConfigProperties_Start();
void frmConfigProperties_Stop();
void unitPwd_Start();
void unitPwd_Stop();
void unitKeyFile_Start();
void unitKeyFile_Stop();

}  // namespace tav
