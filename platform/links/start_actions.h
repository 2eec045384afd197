// The start-action list: steps that elements register while they are created
// and that must run once the whole scheme exists. Run once, in the order
// added, then emptied. Used on the window thread only.
#pragma once

#include <functional>

namespace replivo {

void AddStartAction(std::function<void()> action);
// Runs every registered action in order and empties the list. Actions added
// while it runs are run too, after the others.
void RunStartActions();
// Drops every registered action without running it (a scheme built and then
// thrown away, as tests do).
void ClearStartActions();

}  // namespace replivo
