#include "backup/trazer_copia.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "backup/arvore_arquivos.h"
#include "backup/disco.h"
#include "backup/ligacoes.h"
#include "backup/restauracao.h"

namespace torvelina {

std::optional<Copia> trazer_copia(const QString& pasta_dados, const QString& navegador,
                                  const ArquivoCopiaAberto& aberto, const QDateTime& agora,
                                  const QString& versao, Copia* trazida) {
    const QString copias = pasta_copias(pasta_dados);
    if (!QDir().mkpath(copias))
        throw std::runtime_error("não foi possível criar a pasta " + copias.toStdString());
    so_do_usuario(copias);
    const QString nome = nome_livre(copias, aberto.info().feita, Copia::Tipo::Copia);
    const QString parcial = QDir(copias).filePath(PREFIXO_PARCIAL + nome);
    const QString pasta = QDir(copias).filePath(nome);
    aberto.extrair(parcial);
    Copia copia;
    try {
        const std::optional<Copia> lida = ler_copia(parcial);
        if (!lida || lida->tipo != Copia::Tipo::Copia)
            throw ArquivoCopiaDanificado("o arquivo de cópia não contém uma cópia dos dados");
        copia = *lida;
        // Its place among this computer's copies: after all of them, whatever its date says.
        copia.ordem = proxima_ordem(listar_copias(copias));
        copia.danificada = false;
        gravar_registro(copia);
        if (!QDir().rename(parcial, pasta))
            throw std::runtime_error("não foi possível pôr a cópia trazida na pasta " +
                                     copias.toStdString());
    } catch (...) {
        apagar_arvore(parcial);
        throw;
    }
    forcar_pasta_ao_disco(copias);
    copia.pasta = QFileInfo(pasta).absoluteFilePath();
    if (trazida) *trazida = copia;
    return restaurar_copia(pasta_dados, navegador, copia, agora, versao);
}

}  // namespace torvelina
