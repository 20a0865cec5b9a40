#pragma once

namespace torvelina {

// Keeps what the page sends over the bridge's channel out of the program's output: the messages
// the web channel and the engine's transport write about a message they cannot handle quote it
// whole, and a page may send anything there. Those messages are dropped; every other goes on to
// the handler that was in place. Installs itself once per process; later calls do nothing. Any
// thread, but before other threads install message handlers of their own.
void calar_ecos_do_canal();

}  // namespace torvelina
