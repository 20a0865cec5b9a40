#pragma once

#include <QString>

namespace torvelina {

// Writes "Torvelina: <linha>" and a line break to standard error, as one write so that lines from
// different threads never mix: the program's log for support, never for the page's data. Never
// fails (an error output that cannot be written is ignored). Any thread.
void escrever_linha_erro(const QString& linha);

}  // namespace torvelina
