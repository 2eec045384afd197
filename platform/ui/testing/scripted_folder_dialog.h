// A folder dialog that answers from a script instead of asking a user, and
// remembers how it was asked.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/ui/folder_dialog.h"

namespace replivo::testing {

class ScriptedFolderDialog final : public ui::FolderDialog {
 public:
  struct Request {
    QPointer<QWidget> owner;
    QString title;
    QString initial_folder;
  };

  // The answer to the next request: a path, or nothing for a cancelled
  // dialog. With no answer left the dialog is cancelled.
  void Answer(std::optional<QString> answer) { answers_.push_back(std::move(answer)); }

  const std::vector<Request>& Requests() const { return requests_; }

  std::optional<QString> PickFolder(QWidget* owner, const QString& title,
                                    const QString& initial_folder) override {
    requests_.push_back({owner, title, initial_folder});
    if (answers_.empty()) return std::nullopt;
    const bool confirmed = answers_.front().has_value();
    const QString folder = confirmed ? *answers_.front() : QString();
    answers_.pop_front();
    if (!confirmed) return std::nullopt;
    return folder;
  }

 private:
  std::deque<std::optional<QString>> answers_;
  std::vector<Request> requests_;
};

}  // namespace replivo::testing
