// HiAsm: the program's entry, from platform start-up to the exit code.
//
//   1. platform start-up: the application object, which also installs the
//      window layer's host so that the engine measures names in pixels of
//      the application's font;
//   2. a first argument "/ih" (command_line.h): the information box
//      "Сделано в HiAsm." titled "HiAsm Info", then the end; no scheme is
//      built and the settings file is neither read nor written;
//   3. otherwise the scheme is built with the link switch off, the main
//      window is started (the switch on, the start actions run: the start
//      event loads the settings and fills the folder boxes, then the window
//      is shown, centred), and the message loop runs until the window
//      accepts a close;
//   4. the scheme is torn down (its worker ended first, then its elements in
//      the reverse of their creation order);
//   5. exit code 0, whatever happened.
//
// Window thread only.
#pragma once

#include <string>
#include <vector>

namespace replivo {

// The whole program.
int HiAsm(int argc, char** argv);

// Steps 2 to 5, for an application object that already exists (the tests
// have one for their whole run). `arguments` exclude the program's path.
int RunProgram(const std::vector<std::string>& arguments);

// Step 3's start of the main window: links live, start actions run.
void StartMainForm();

}  // namespace replivo
