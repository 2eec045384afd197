// A folder dialog that answers from a script instead of asking a user, and
// remembers how it was asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/folder_dialog.h"

namespace replivo::testing {

class ScriptedFolderDialog final : public ui::FolderDialog {
 public:
  struct Request {
    const ui::Form* owner;
    std::string title;
    std::string initial_folder;
  };

  // The answer to the next request: a path, or nothing for a cancelled
  // dialog. With no answer left the dialog is cancelled.
  void Answer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }

  const std::vector<Request>& Requests() const { return requests_; }

  std::optional<std::string> PickFolder(ui::Form* owner, const std::string& title,
                                        const std::string& initial_folder) override {
    requests_.push_back({owner, title, initial_folder});
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::deque<std::optional<std::string>> answers_;
  std::vector<Request> requests_;
};

}  // namespace replivo::testing
