#include "update/verificar.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <optional>
#include <stdexcept>

#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/linha_erro.h"
#include "core/texto_externo.h"
#include "update/assinatura_pagina.h"
#include "update/decisoes_atualizacao.h"
#include "update/marcador_versao.h"
#include "update/pagina_anterior.h"
#include "update/progresso.h"
#include "update/rede.h"
#include "update/script_falha.h"
#include "update/substituir.h"
#include "versions/registro.h"

namespace torvelina {

namespace {

const char* const SERVIDOR_DESATUALIZADO =
    "o servidor ainda está entregando a versão anterior. Feche e abra o programa daqui a alguns "
    "minutos";

// The notice after a page update: what changed, and where the way back is while the page it
// replaced is kept.
QString aviso_de_atualizacao(const QString& versao) {
    QString texto = QStringLiteral(
                        "O sistema foi atualizado para a versão %1. Seus dados foram "
                        "mantidos.")
                        .arg(texto_externo_visivel(versao));
    if (const std::optional<PaginaAnterior> anterior = pagina_anterior())
        texto += QStringLiteral(
                     "\n\nSe algo não funcionar como antes, clique com o botão direito do mouse em "
                     "qualquer lugar do sistema e escolha “%1”.")
                     .arg(texto_da_volta(*anterior));
    return texto;
}

void atualizar_por_instalador(const Decisao& d, const Janela& janela,
                              const AmbienteAtualizacao& ambiente) {
    if (!janela.confirmar(QString::fromUtf8(TITULO_ATUALIZACAO), d.mensagem)) return;
    for (QChar c : {u'/', u'\\', u':'})
        if (d.versao.contains(c))
            throw std::runtime_error("a versão \"" + d.versao.toStdString() +
                                     "\" não serve para nome de arquivo");
    const QString alvo =
        QDir(ambiente.pasta_temporaria)
            .filePath(QStringLiteral("Torvelina_Instalador_") + d.versao + QStringLiteral(".exe"));
    baixar_com_progresso(janela, d.endereco, alvo);
    try {
        instalar_atualizacao(alvo, QString::fromUtf8(EDITOR_ASSINATURA), janela,
                             ambiente.instalador);
    } catch (const InstaladorRecusado& e) {
        QFile::remove(alvo);
        throw std::runtime_error(std::string("o instalador baixado foi recusado: ") + e.what());
    }
}

void atualizar_pagina(const Decisao& d, const Janela& janela, const QString& chave_publica) {
    if (!janela.confirmar(QString::fromUtf8(TITULO_ATUALIZACAO), d.mensagem)) return;
    // A signature that is missing or malformed fails before anything is downloaded.
    std::optional<AssinaturaPagina> assinatura;
    if (!chave_publica.isEmpty()) assinatura = AssinaturaPagina::ler(chave_publica, d.assinatura);
    const QString alvo = caminho_pagina_instalada();
    const QString novo = alvo + QStringLiteral(".novo");
    baixar_com_progresso(janela, endereco_sem_cache(d.endereco), novo);
    // The marker first: a manifest put online before its page, or a cache still serving the
    // page before, is the common case and no alarm; a page with the right marker and a wrong
    // signature is one.
    try {
        if (!tem_marcador(novo, d.versao)) throw std::runtime_error(SERVIDOR_DESATUALIZADO);
        if (assinatura) assinatura->conferir(novo);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
    // The page installed now stays beside the new one, which is on trial until it has proved
    // itself in the window.
    try {
        guardar_pagina_anterior(versao_atual(), novo, d.versao);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
    substituir_arquivo(novo, alvo);
    definir_versao_html(d.versao);
    // The very address the window opened at start: the page's stored data belong to it.
    janela.carregar(QUrl::fromLocalFile(alvo));
    // Told in the program's own notice, which stays until it is read. The update is done:
    // a notice that cannot be shown is no failed update.
    try {
        janela.avisar(aviso_de_atualizacao(d.versao));
    } catch (const Encerrado&) {
        throw;
    } catch (...) {
    }
}

// The staff's notice in the page; the failure's own description, with its addresses and codes,
// in the log.
void avisar_falha(const Janela& janela, const std::exception& e) {
    escrever_linha_erro(QStringLiteral("não foi possível atualizar: ") +
                        QString::fromUtf8(e.what()));
    try {
        janela.executar_script(script_falha(aviso_da_falha(e)));
    } catch (...) {
        // Nothing more can be told to the user.
    }
}

}  // namespace

AmbienteAtualizacao AmbienteAtualizacao::deste_programa() {
    return {QString::fromUtf8(URL_VERSAO),
            std::chrono::seconds(4),
            EMPACOTADO,
            sistema_atual(),
            QDir::tempPath(),
            instalador_do_sistema(),
            QString::fromUtf8(CHAVE_PUBLICA_PAGINA)};
}

void verificar_atualizacoes(const Janela& janela) {
    verificar_atualizacoes_com(janela, AmbienteAtualizacao::deste_programa());
}

void verificar_atualizacoes_com(const Janela& janela, const AmbienteAtualizacao& ambiente) {
    try {
        esperar(ambiente.espera_inicial);
        Decisao d;
        try {
            d = decidir_atualizacao(buscar_ultima_versao(ambiente.url_manifesto), versao_atual(),
                                    ambiente.empacotado, ambiente.sistema, versoes_recusadas());
        } catch (const Encerrado&) {
            throw;
        } catch (...) {
            return;  // no manifest, no update: the user is not bothered
        }
        // From here on the user has something to hear about, failures included.
        try {
            if (d.caminho == Decisao::Caminho::Instalador)
                atualizar_por_instalador(d, janela, ambiente);
            else if (d.caminho == Decisao::Caminho::Pagina)
                atualizar_pagina(d, janela, ambiente.chave_publica_pagina);
        } catch (const Encerrado&) {
            throw;
        } catch (const Cancelado&) {
            // The user stopped the download: their choice, nothing to tell them.
        } catch (const std::exception& e) {
            avisar_falha(janela, e);
        } catch (...) {
            avisar_falha(janela, std::runtime_error("erro inesperado"));
        }
    } catch (...) {
        // Closing the program mid-check (Encerrado) is not a failure.
    }
}

}  // namespace torvelina
