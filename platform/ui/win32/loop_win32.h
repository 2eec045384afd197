// The window thread's message handling, shared by the application's loop,
// the host's processing of pending messages and the window tests.
//
// Window thread only.
#pragma once

#include <functional>

#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {

// Hands one message on: to the dialog manager of its form first
// (IsDialogMessageW gives Tab, Shift+Tab and the focus's wrapping around),
// else TranslateMessage and DispatchMessageW.
void HandleMessage(MSG& message);

// Handles every message waiting for this thread, without waiting for more.
// A quit message is left for the loop (posted again) and ends the round.
void HandlePendingMessages();

// The forms whose messages go through their dialog manager.
void AddForm(HWND form);
void RemoveForm(HWND form);

// Calls made when the loop ends (WindowThreadCalls::AtLoopEnd), by owner.
// Registering does nothing while no Application exists.
void AddLoopEndCall(const void* owner, std::function<void()> call);
void RemoveLoopEndCalls(const void* owner);

// Whether an Application exists.
bool ApplicationExists();

}  // namespace replivo::ui::win32
