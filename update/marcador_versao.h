#pragma once

#include <QByteArray>
#include <QString>

namespace torvelina {

// The text of a page as the updater reads it: UTF-8, with the bytes that do not decode dropped,
// so a stray bad byte cannot hide the marker. Never fails; any thread may call it.
QString texto_pagina(const QByteArray& bytes);

// The version marker a page of version `versao` holds: "Versão " followed by `versao`, exactly
// (letter case and accent included).
QString marcador_versao(const QString& versao);

// Whether the page file `arquivo` holds marcador_versao(`versao`) anywhere in its text, read by
// texto_pagina. Raises std::runtime_error, in Portuguese, when the file cannot be read. Any
// thread.
bool tem_marcador(const QString& arquivo, const QString& versao);

}  // namespace torvelina
