#include "backup/danos_tabelas.h"

#include <QDir>
#include <exception>

namespace torvelina {

QStringList tabelas_alteradas(const SomasCopia& referencia, const QString& navegador,
                              const SomasCopia* agora, OrigemSomas origem) {
    const std::map<QString, Tabela> tabelas = agora ? agora->tabelas : tabelas_de(navegador);
    QStringList danos;
    for (const auto& [caminho, antes] : referencia.tabelas) {
        const auto mesma = tabelas.find(caminho);
        const auto soma_antes = referencia.arquivos.find(caminho);
        if (mesma == tabelas.end() || !(mesma->second == antes) ||
            soma_antes == referencia.arquivos.end())
            continue;
        QByteArray soma;
        if (agora) {
            const auto a = agora->arquivos.find(caminho);
            if (a == agora->arquivos.end()) continue;
            soma = a->second;
        } else {
            try {
                soma = somar_arquivo(QDir(navegador).filePath(caminho));
            } catch (const std::exception&) {
                continue;
            }
        }
        if (soma != soma_antes->second)
            danos << caminho + (origem == OrigemSomas::Copia
                                    ? QStringLiteral(": o conteúdo deste arquivo mudou desde a "
                                                     "cópia dos dados, e o navegador nunca o "
                                                     "reescreve")
                                    : QStringLiteral(": o conteúdo deste arquivo mudou desde que o "
                                                     "Torvelina o anotou, e o navegador nunca o "
                                                     "reescreve"));
    }
    return danos;
}

}  // namespace torvelina
