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
    if (arquivo.write(dados.constData(), dados.size()) != dados.size() || !arquivo.commit())
        falhar("gravar");
}

}  // namespace torvelina
