#pragma once

namespace torvelina {

// Makes the system's termination requests (SIGTERM and SIGINT, or Ctrl+C in a console) quit
// the event loop in order like closing the window does (open dialogs cancelled first, see
// fechar_em_ordem), so the web engine's storage is written out instead of lost. Call once, after
// the QApplication exists.
void encerrar_nos_sinais();

}  // namespace torvelina
