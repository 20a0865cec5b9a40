#pragma once

namespace torvelina {

// Makes the system's termination requests (SIGTERM and SIGINT, or Ctrl+C in a console) quit
// the event loop like closing the window does, so the web engine's storage is written out
// instead of lost. Call once, after the QApplication exists.
void encerrar_nos_sinais();

}  // namespace torvelina
