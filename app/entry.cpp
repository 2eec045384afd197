#include "app/entry.h"

#include <memory>

#include "app/command_line.h"
#include "app/main_form_scheme.h"
#include "platform/links/data.h"
#include "platform/links/start_actions.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"

namespace replivo {

int HiAsm(int argc, char** argv) {
  // Taken before the application object exists, which removes the options
  // it knows from argv: the first argument is the one the user gave.
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  ui::Application application(argc, argv);
  return RunProgram(arguments);
}

int RunProgram(const std::vector<std::string>& arguments) {
  if (AsksForInformation(arguments)) {
    ui::ShowInformationBox("Сделано в HiAsm.", "HiAsm Info");
    return 0;
  }
  auto scheme = std::make_unique<TClassMainForm_5A05D00>();
  StartMainForm();
  // Ended by the main window's accepted close.
  ui::Application::Run();
  scheme.reset();
  return 0;
}

void StartMainForm() {
  SetLinksLive(true);
  RunStartActions();
}

}  // namespace replivo
