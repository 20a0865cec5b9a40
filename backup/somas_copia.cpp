#include "backup/somas_copia.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "backup/arvore_arquivos.h"
#include "backup/decisoes_copia.h"
#include "backup/disco.h"
#include "core/arquivo_inteiro.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

const QString ARQUIVO_SOMAS = QStringLiteral("somas.json");
// A sums file larger than this is not one the program wrote.
constexpr qint64 MAIOR_ARQUIVO_SOMAS = qint64(64) << 20;

void iniciar_sodium() {
    // Picks the fastest BLAKE2b for this processor; safe from any thread.
    static const bool pronto = sodium_init() >= 0;
    if (!pronto)
        throw std::runtime_error("a biblioteca de somas (libsodium) não pôde ser iniciada");
}

}  // namespace

QByteArray somar_bytes(QByteArrayView dados) {
    iniciar_sodium();
    unsigned char soma[crypto_generichash_BYTES];
    crypto_generichash(soma, sizeof soma, reinterpret_cast<const unsigned char*>(dados.data()),
                       dados.size(), nullptr, 0);
    return QByteArray(reinterpret_cast<const char*>(soma), sizeof soma).toHex();
}

bool e_tabela(const QString& relativo) {
    return relativo.endsWith(QLatin1String(".ldb")) || relativo.endsWith(QLatin1String(".sst"));
}

QByteArray somar_arquivo(const QString& caminho, std::stop_token parar) {
    iniciar_sodium();
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler " + caminho.toStdString() + ": " +
                                 arquivo.errorString().toStdString());
    crypto_generichash_state estado;
    crypto_generichash_init(&estado, nullptr, 0, crypto_generichash_BYTES);
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (parar.stop_requested()) return {};
        const qint64 n = arquivo.read(bloco.data(), bloco.size());
        if (n < 0)
            throw std::runtime_error("não foi possível ler " + caminho.toStdString() + ": " +
                                     arquivo.errorString().toStdString());
        if (n == 0) break;
        crypto_generichash_update(&estado, reinterpret_cast<const unsigned char*>(bloco.data()), n);
    }
    unsigned char soma[crypto_generichash_BYTES];
    crypto_generichash_final(&estado, soma, sizeof soma);
    return QByteArray(reinterpret_cast<const char*>(soma), sizeof soma).toHex();
}

std::map<QString, QByteArray> somar_arvore(const QString& pasta, std::stop_token parar) {
    std::map<QString, QByteArray> somas;
    percorrer_arquivos(pasta, [&](const QString& relativo, const QFileInfo& info) {
        if (!parar.stop_requested())
            somas[relativo] = somar_arquivo(info.absoluteFilePath(), parar);
    });
    return somas;
}

std::map<QString, Tabela> tabelas_de(const QString& navegador) {
    std::map<QString, Tabela> tabelas;
    percorrer_arquivos(navegador, [&](const QString& relativo, const QFileInfo& info) {
        if (!e_tabela(relativo)) return;
        const QDateTime nascimento = info.birthTime();
        if (nascimento.isValid()) tabelas[relativo] = {info.size(), nascimento.toUTC()};
    });
    return tabelas;
}

QString gravar_somas(const QString& pasta, const SomasCopia& somas) {
    json arquivos = json::object();
    for (const auto& [caminho, soma] : somas.arquivos)
        arquivos[caminho.toStdString()] = soma.toStdString();
    json tabelas = json::object();
    for (const auto& [caminho, t] : somas.tabelas)
        tabelas[caminho.toStdString()] = {{"tamanho", t.tamanho},
                                          {"nascimento", t.nascimento.toMSecsSinceEpoch()}};
    json r;
    r["algoritmo"] = "BLAKE2b-256";
    r["arquivos"] = arquivos;
    r["tabelas"] = tabelas;
    const QByteArray texto = QByteArray::fromStdString(r.dump(1));
    const QString caminho = QDir(pasta).filePath(ARQUIVO_SOMAS);
    gravar_arquivo_inteiro(caminho, texto, QStringLiteral("as somas da cópia ") + pasta);
    forcar_ao_disco(caminho);
    return QString::fromLatin1(somar_bytes(texto));
}

std::optional<SomasCopia> ler_somas(const Copia& copia) {
    if (copia.somas.isEmpty()) return std::nullopt;
    QFile arquivo(QDir(copia.pasta).filePath(ARQUIVO_SOMAS));
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.size() > MAIOR_ARQUIVO_SOMAS)
        return std::nullopt;
    const QByteArray texto = arquivo.readAll();
    try {
        if (QString::fromLatin1(somar_bytes(texto)) != copia.somas) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const json r = json::parse(texto.toStdString(), nullptr, false);
    if (!r.is_object()) return std::nullopt;
    SomasCopia somas;
    if (const auto a = r.find("arquivos"); a != r.end() && a->is_object())
        for (const auto& [caminho, soma] : a->items())
            if (soma.is_string())
                somas.arquivos[QString::fromStdString(caminho)] =
                    QByteArray::fromStdString(soma.get<std::string>());
    if (const auto t = r.find("tabelas"); t != r.end() && t->is_object())
        for (const auto& [caminho, tabela] : t->items()) {
            if (!tabela.is_object() || !tabela.value("tamanho", json()).is_number_integer() ||
                !tabela.value("nascimento", json()).is_number_integer())
                continue;
            somas.tabelas[QString::fromStdString(caminho)] = {
                tabela["tamanho"].get<qint64>(),
                QDateTime::fromMSecsSinceEpoch(tabela["nascimento"].get<qint64>(), Qt::UTC)};
        }
    return somas;
}

std::optional<SomasCopia> somas_da_copia_mais_nova(const std::vector<Copia>& copias) {
    for (const Copia& c : copias)
        if (c.tipo == Copia::Tipo::Copia)
            if (auto somas = ler_somas(c)) return somas;
    return std::nullopt;
}

SituacaoCopia conferir_conteudo(const Copia& copia, std::stop_token parar) {
    const SituacaoCopia situacao = conferir_copia(copia);
    if (situacao != SituacaoCopia::Boa) return situacao;
    const std::optional<Copia> agora = ler_copia(copia.pasta);
    if (!agora || agora->somas.isEmpty()) return situacao;
    const std::optional<SomasCopia> somas = ler_somas(*agora);
    if (!somas) return SituacaoCopia::Danificada;
    try {
        if (somar_arvore(agora->navegador(), parar) != somas->arquivos)
            return SituacaoCopia::Danificada;
    } catch (const std::exception&) {
        // A file that cannot be read cannot be restored either.
        return SituacaoCopia::Danificada;
    }
    return SituacaoCopia::Boa;
}

std::optional<Copia> oferta_conferida(std::vector<Copia> copias) {
    for (;;) {
        const Copia* escolhida = copia_a_oferecer(copias);
        if (!escolhida) return std::nullopt;
        Copia& oferta = copias[escolhida - copias.data()];
        const SituacaoCopia situacao = conferir_conteudo(oferta);
        if (situacao == SituacaoCopia::Boa) return oferta;
        if (situacao == SituacaoCopia::Danificada) {
            try {
                marcar_danificada(oferta);
            } catch (const std::exception&) {
                // Not offered all the same.
            }
        }
        // Passed over, its place in the list kept: the list's order tells what was restored.
        oferta.danificada = true;
    }
}

}  // namespace torvelina
