#pragma once

#include <functional>

namespace torvelina {

// Runs `trabalho` on a thread of its own while the calling thread's event loop goes on (its
// windows repaint, its timers and queued calls run), and returns once it has ended, raising what
// it raised. Needs a QCoreApplication; any thread that may run an event loop, most often the GUI
// thread.
void em_outro_fio(const std::function<void()>& trabalho);

}  // namespace torvelina
