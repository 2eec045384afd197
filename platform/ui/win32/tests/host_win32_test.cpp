// The Win32 host: text measured in a device context of each thread's own,
// in the default GUI font or the font of the label that shows the measured
// texts, and no message handling on a worker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "platform/host/host.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/text_measuring.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/testing/wait_for.h"
#include "platform/ui/win32/text_win32.h"
#include "platform/ui/window_thread.h"

namespace replivo::ui::win32 {
namespace {

// The width GDI gives `text` in `font` (the default GUI font unless
// given), measured here.
int GdiWidth(const std::string& text, HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT)) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ previous = ::SelectObject(dc, font);
  const std::wstring wide = Wide(text);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return size.cx;
}

TEST(Win32HostThreadingTest, TheWorkersMeasurerGivesTheDeviceContextsWidthsOfUtf8Texts) {
  host::Host& host = host::Current();
  EXPECT_TRUE(host.ApplicationExists());
  const std::vector<std::string> texts = {"C:\\Photos\\2024\\IMG_0001.JPG", "Приёмник: Фотографии",
                                          "mixed ß ファイル", "a&b  c"};
  std::vector<int> on_worker;
  std::thread worker([&] {
    std::unique_ptr<host::TextMeasurer> measurer = host.CreateMeasurer();
    ASSERT_NE(measurer, nullptr);
    for (const std::string& text : texts) on_worker.push_back(measurer->Width(text));
    on_worker.push_back(measurer->Width(""));
  });
  worker.join();
  ASSERT_EQ(on_worker.size(), texts.size() + 1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_GT(on_worker[i], 0);
    EXPECT_EQ(on_worker[i], GdiWidth(texts[i]));
  }
  EXPECT_EQ(on_worker.back(), 0);
  EXPECT_LT(on_worker[0], host.CreateMeasurer()->Width(texts[0] + texts[0]));
}

// The label that shows the measured texts: a worker's measurer measures in
// the label's own font, and the line width is the label's; nullptr goes
// back to the default GUI font.
TEST(Win32HostThreadingTest, MeasuresInTheFontOfTheLabelThatShowsItsTexts) {
  std::unique_ptr<Form> form = MakeForm();
  std::unique_ptr<Label> label = MakeLabel(*form);
  label->SetBounds(10, 135, 300, 30);
  label->SetFont("Courier New", 12, 0);  // far from the default GUI font
  MeasureTextsInFontOf(label.get());
  const std::vector<std::string> texts = {"From - C:\\...\\WWWW\\ШШШ.txt", "To - D:\\iiii\\llll.txt"};
  auto measure_on_worker = [&] {
    std::vector<int> widths;
    std::thread([&] {
      auto measurer = host::Current().CreateMeasurer();
      for (const std::string& text : texts) widths.push_back(measurer->Width(text));
    }).join();
    return widths;
  };
  const std::vector<int> in_label_font = measure_on_worker();
  MeasureTextsInFontOf(nullptr);
  const std::vector<int> in_default_font = measure_on_worker();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(in_label_font[i], GdiWidth(texts[i], FontOf(*label)));
    EXPECT_NE(in_label_font[i], GdiWidth(texts[i]));
    EXPECT_EQ(in_default_font[i], GdiWidth(texts[i]));
  }
  EXPECT_EQ(LineWidth(*label), 300);
}

TEST(Win32HostThreadingTest, PendingMessagesAreHandledOnTheWindowThreadOnly) {
  host::Host& host = host::Current();
  auto calls = MakeWindowThreadCalls();
  bool made = false;
  calls->Post([&] { made = true; });
  std::thread worker([&] { host.ProcessPendingMessages(); });
  worker.join();
  EXPECT_FALSE(made) << "a worker handled the window thread's messages";
  host.ProcessPendingMessages();
  EXPECT_TRUE(made);
}

}  // namespace
}  // namespace replivo::ui::win32
