#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace torvelina {

// Runs `trabalho` on a thread of its own while a small window over `pai` says `texto` and the
// event loop goes on (the window repaints, a test can act), and returns once it has ended,
// raising what it raised. For work of seconds or minutes the person must wait for (a key's
// derivation, a copy brought in): the window cannot be closed meanwhile. GUI thread.
void esperar_em_segundo_plano(QWidget* pai, const QString& texto,
                              const std::function<void()>& trabalho);

}  // namespace torvelina
