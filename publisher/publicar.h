#pragma once

#include <QStringList>
#include <ostream>

#include "publisher/construcao.h"

namespace torvelina {

// Exit status for a mistake in the command line itself.
inline constexpr int ERRO_DE_USO = 2;

// Whether the command in `argumentos` (the program's name left out) opens the web engine, and so
// needs a QGuiApplication rather than a QCoreApplication.
bool precisa_do_navegador(const QStringList& argumentos);

// Runs torvelina-publicar with `argumentos` (the program's name left out) for the build
// `construcao`, writing to `saida` and `erros` in UTF-8, and returns its exit status: 0 when
// everything holds, 1 when a check failed, ERRO_DE_USO for a mistyped command,
// TENTE_MAIS_TARDE from conferir. A Qt application must exist (a QGuiApplication for the
// commands precisa_do_navegador names); GUI thread.
int executar_publicar(const QStringList& argumentos, const Construcao& construcao,
                      std::ostream& saida, std::ostream& erros);

}  // namespace torvelina
