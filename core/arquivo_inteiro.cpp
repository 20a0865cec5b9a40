#include "core/arquivo_inteiro.h"

#include <QSaveFile>
#include <stdexcept>

namespace torvelina {

void gravar_arquivo_inteiro(const QString& caminho, QByteArrayView dados, const QString& nome,
                            const char* verbo_ao_abrir) {
    QSaveFile arquivo(caminho);
    auto falhar = [&](const char* verbo) {
        throw std::runtime_error("não foi possível " + std::string(verbo) + " " +
                                 nome.toStdString() + ": " + arquivo.errorString().toStdString());
    };
    if (!arquivo.open(QIODevice::WriteOnly)) falhar(verbo_ao_abrir);
    // Flushed before the commit: Qt 6.4's commit ignores a failure of its own final flush (a full
    // disk) and puts an empty file in place of the old one. Not committed, the old one stays.
    if (arquivo.write(dados.constData(), dados.size()) != dados.size() || !arquivo.flush() ||
        !arquivo.commit())
        falhar("gravar");
}

}  // namespace torvelina
