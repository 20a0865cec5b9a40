#pragma once

#include <QString>
#include <QtGlobal>

namespace torvelina {

// The system's side of the local channel between two starts of the program: one file per kind
// of system.

// The QLocalServer/QLocalSocket name of the channel identified by `chave` (letters and digits),
// in a place that this user alone can reach. Raises std::runtime_error, with the reason, when
// there is no such place. Any thread.
QString nome_do_canal(const QString& chave);

// Lets the process `pid` bring its window to the front: the system gives that right only to the
// program the user has just started, and this start hands the window over to `pid`. Never fails.
void ceder_primeiro_plano(qint64 pid);

}  // namespace torvelina
