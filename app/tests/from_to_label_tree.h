// What the from/to label tests of every backend run: a pass over deep trees
// of wide letters (W, Ш, 漢) and narrow ones (i, l), mixed, with spaces where
// the label could break a line, into a destination of wide letters too, and
// every from/to text it sends. Each backend's test then checks that each
// line of each text fits its label on one line.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_form_scheme.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/links/data.h"

namespace replivo::testing {

// Keeps every from/to text of the scheme's passes, fired on the worker
// thread.
struct TextRecorder {
  explicit TextRecorder(TClassMainForm_5A05D00& scheme) {
    scheme.Updater->onFileNames = EventLink::To<&TextRecorder::doText>(this, 0);
  }

  std::mutex mutex;
  std::vector<std::string> texts;
  void doText(TData& data, std::uint16_t) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!ToText(data).empty()) texts.push_back(ToText(data));
  }
};

struct LabelTree {
  std::string source, dest;
  int files = 0;
};

// Writes the tree into `folder` ("src", four folders deep for each piece,
// a long and a short file name at the bottom) and makes the destination's
// parent: the run makes its last folder only.
inline LabelTree WriteLabelTree(const fs::test::TempFolder& folder) {
  const auto repeated = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  LabelTree tree;
  for (const std::string piece : {"W", "Ш", "漢", "i", "l", "Wi Шl 漢", "WWWWWWWWl "}) {
    const int length = piece.size() > 4 ? 2 : 12;  // in pieces
    std::string path = "src";
    for (int depth = 0; depth < 4; ++depth) path += "/" + repeated(piece, length) + std::to_string(depth);
    folder.Write(path + "/" + repeated(piece, length / 2) + ".txt", piece);
    folder.Write(path + "/x.txt", piece);
    tree.files += 2;
  }
  tree.source = folder.Path("src");
  folder.MakeFolder("Приёмник ШШШШШШ");
  tree.dest = folder.Path("Приёмник ШШШШШШ/WWWWWWWWWWWW");
  return tree;
}

}  // namespace replivo::testing
