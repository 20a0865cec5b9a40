#include "update/pagina_anterior.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/arquivo_inteiro.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "core/texto_externo.h"
#include "update/substituir.h"
#include "versions/json_externo.h"
#include "versions/registro.h"

namespace torvelina {

namespace {

// The update thread keeps a page while the GUI thread may go back to one.
std::mutex& trava() {
    static std::mutex t;
    return t;
}

QString caminho_anterior() {
    const QFileInfo pagina(QString::fromUtf8(ARQ_HTML));
    return QDir(pastas().PASTA_APP)
        .filePath(pagina.completeBaseName() + QStringLiteral(".anterior.") + pagina.suffix());
}

QString caminho_descricao() {
    return QDir(pastas().PASTA_APP).filePath(QStringLiteral("pagina-anterior.json"));
}

QString caminho_recusadas() {
    return QDir(pastas().PASTA).filePath(QStringLiteral("versoes-recusadas.json"));
}

std::optional<QByteArray> conteudo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray dados = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return dados;
}

QString resumo(const QByteArray& dados) {
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> resumo_do_arquivo(const QString& caminho) {
    const std::optional<QByteArray> dados = conteudo(caminho);
    if (!dados) return std::nullopt;
    return resumo(*dados);
}

// The description of the kept page; nothing when there is none or it is not one of ours.
std::optional<json> ler_descricao() {
    const std::optional<QByteArray> texto = conteudo(caminho_descricao());
    if (!texto) return std::nullopt;
    try {
        json d = ler_json_externo(std::string_view(texto->constData(), texto->size()));
        for (const char* chave : {"versao", "substituida_por", "sha256", "sha256_nova", "estado"})
            if (!d.is_object() || !d.contains(chave) || !d[chave].is_string()) return std::nullopt;
        return d;
    } catch (...) {
        return std::nullopt;
    }
}

QString texto(const json& d, const char* chave) {
    return QString::fromStdString(d.at(chave).get<std::string>());
}

void gravar_json(const QString& caminho, const json& valor) {
    const std::string texto = valor.dump(2) + '\n';
    gravar_arquivo_inteiro(caminho, QByteArrayView(texto.data(), qsizetype(texto.size())),
                           QDir::toNativeSeparators(caminho));
}

void esquecer_pagina_anterior() {
    QFile::remove(caminho_descricao());
    QFile::remove(caminho_anterior());
}

void recusar(const QString& versao) {
    QStringList recusadas = versoes_recusadas();
    if (recusadas.contains(versao)) return;
    recusadas << versao;
    json lista = json::array();
    for (const QString& v : recusadas) lista.push_back(v.toStdString());
    gravar_json(caminho_recusadas(), json{{"versoes", lista}});
}

// The last steps of going back, which the next start repeats when they were cut off: the kept
// page is in place by now.
void concluir_volta(const json& d) {
    definir_versao_html(texto(d, "versao"));
    recusar(texto(d, "substituida_por"));
    QFile::remove(caminho_descricao());
}

std::optional<PaginaAnterior> anterior_sem_trava() {
    const std::optional<json> d = ler_descricao();
    if (!d) return std::nullopt;
    const QString estado = texto(*d, "estado");
    if (estado != "em_prova" && estado != "aprovada") return std::nullopt;
    if (resumo_do_arquivo(caminho_anterior()) != texto(*d, "sha256") ||
        resumo_do_arquivo(caminho_pagina_instalada()) != texto(*d, "sha256_nova"))
        return std::nullopt;
    const QString substituida_por = texto(*d, "substituida_por");
    if (texto_de(versao_html_registrada()) != substituida_por) return std::nullopt;
    return PaginaAnterior{texto(*d, "versao"), substituida_por, estado == "em_prova"};
}

}  // namespace

void guardar_pagina_anterior(const QString& versao_instalada, const QString& novo,
                             const QString& versao_nova) {
    std::lock_guard t(trava());
    const std::optional<QByteArray> instalada = conteudo(caminho_pagina_instalada());
    const std::optional<QString> resumo_novo = resumo_do_arquivo(novo);
    if (!resumo_novo)
        throw std::runtime_error("não foi possível ler a nova página baixada (" +
                                 QDir::toNativeSeparators(novo).toStdString() + ")");
    // No page yet: nothing to go back to.
    if (!instalada) {
        esquecer_pagina_anterior();
        return;
    }
    // The page installed now has not proved itself yet: the way back stays the page before it.
    if (const std::optional<PaginaAnterior> a = anterior_sem_trava(); a && a->em_prova) {
        json d = *ler_descricao();
        d["substituida_por"] = versao_nova.toStdString();
        d["sha256_nova"] = resumo_novo->toStdString();
        gravar_json(caminho_descricao(), d);
        return;
    }
    gravar_arquivo_inteiro(caminho_anterior(), *instalada,
                           QDir::toNativeSeparators(caminho_anterior()));
    gravar_json(caminho_descricao(), json{{"versao", versao_instalada.toStdString()},
                                          {"substituida_por", versao_nova.toStdString()},
                                          {"sha256", resumo(*instalada).toStdString()},
                                          {"sha256_nova", resumo_novo->toStdString()},
                                          {"estado", "em_prova"}});
}

void conciliar_pagina_anterior() {
    std::lock_guard t(trava());
    try {
        const std::optional<json> d = ler_descricao();
        if (!d) {
            QFile::remove(caminho_anterior());
            return;
        }
        const std::optional<QString> instalada = resumo_do_arquivo(caminho_pagina_instalada());
        if (texto(*d, "estado") == "voltando") {
            if (resumo_do_arquivo(caminho_anterior()) == texto(*d, "sha256"))
                substituir_arquivo(caminho_anterior(), caminho_pagina_instalada());
            else if (instalada != texto(*d, "sha256"))
                return esquecer_pagina_anterior();
            return concluir_volta(*d);
        }
        if (instalada != texto(*d, "sha256_nova") ||
            resumo_do_arquivo(caminho_anterior()) != texto(*d, "sha256"))
            return esquecer_pagina_anterior();
        // The new page went in place before its version reached the record.
        const QString nova = texto(*d, "substituida_por");
        if (texto_de(versao_html_registrada()) != nova) definir_versao_html(nova);
    } catch (...) {
        // Left as it is: the next start tries again.
    }
}

std::optional<PaginaAnterior> pagina_anterior() {
    std::lock_guard t(trava());
    try {
        return anterior_sem_trava();
    } catch (...) {
        return std::nullopt;
    }
}

void aprovar_pagina_nova(const QString& versao) {
    std::lock_guard t(trava());
    try {
        std::optional<json> d = ler_descricao();
        if (!d || texto(*d, "estado") != "em_prova" || texto(*d, "substituida_por") != versao)
            return;
        (*d)["estado"] = "aprovada";
        gravar_json(caminho_descricao(), *d);
    } catch (...) {
        // The trial runs again at the next start; it passes again.
    }
}

QString texto_da_volta(const PaginaAnterior& anterior) {
    return QStringLiteral("Voltar para a versão anterior do sistema (%1)")
        .arg(texto_externo_visivel(anterior.versao));
}

QString pergunta_da_volta(const PaginaAnterior& anterior) {
    return QStringLiteral(
               "Voltar para a versão anterior do sistema (%1)?\n\nO sistema volta a ser o da "
               "versão %1, a que estava em uso antes da última atualização, e a versão %2 não "
               "será oferecida de novo. Seus dados não são apagados nem alterados.")
        .arg(texto_externo_visivel(anterior.versao),
             texto_externo_visivel(anterior.substituida_por));
}

Volta voltar_para_pagina_anterior() {
    std::lock_guard t(trava());
    if (!anterior_sem_trava())
        throw std::runtime_error("não há uma versão anterior da página para restaurar");
    json d = *ler_descricao();
    const json antes = d;
    // Marked first: a way back cut off after the page went in place is finished at next start.
    d["estado"] = "voltando";
    gravar_json(caminho_descricao(), d);
    try {
        substituir_arquivo(caminho_anterior(), caminho_pagina_instalada());
    } catch (...) {
        try {
            gravar_json(caminho_descricao(), antes);
        } catch (...) {
        }
        throw;
    }
    try {
        concluir_volta(d);
    } catch (...) {
        // The kept page is back in place, which is what counts now: the next start finishes.
    }
    return {texto(d, "substituida_por"), texto(d, "versao")};
}

QStringList versoes_recusadas() {
    const std::optional<QByteArray> texto_lista = conteudo(caminho_recusadas());
    if (!texto_lista) return {};
    QStringList r;
    try {
        const json d =
            ler_json_externo(std::string_view(texto_lista->constData(), texto_lista->size()));
        if (!d.is_object() || !d.contains("versoes") || !d["versoes"].is_array()) return {};
        for (const json& v : d["versoes"])
            if (v.is_string()) r << QString::fromStdString(v.get<std::string>());
    } catch (...) {
        return {};
    }
    return r;
}

}  // namespace torvelina
