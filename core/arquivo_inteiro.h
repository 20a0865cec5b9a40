#pragma once

#include <QByteArrayView>
#include <QString>

namespace torvelina {

// Writes `dados` as the whole content of `caminho` through a file beside it that replaces it only
// once complete, so a crash, a full disk or a write error never leaves a truncated file nor
// destroys the one being replaced. The folder must exist. Raises std::runtime_error
// "não foi possível <verbo_ao_abrir> <nome>: <motivo>" when the file beside it cannot be made,
// and "não foi possível gravar <nome>: <motivo>" when the writing or the replacement fails;
// `nome` is how the description shows the file. Any thread (one writer per file at a time).
void gravar_arquivo_inteiro(const QString& caminho, QByteArrayView dados, const QString& nome,
                            const char* verbo_ao_abrir = "gravar");

}  // namespace torvelina
