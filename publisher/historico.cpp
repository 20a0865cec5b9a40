#include "publisher/historico.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/arquivo_inteiro.h"
#include "publisher/motivo_arquivo.h"
#include "versions/json_externo.h"
#include "versions/versoes.h"

namespace torvelina {

Historico Historico::ler(const QString& pasta) {
    Historico h;
    h.arquivo_ = QDir(pasta).filePath(QString::fromLatin1(NOME_HISTORICO));
    QFile f(h.arquivo_);
    if (!f.exists()) return h;
    const std::string nome = QDir::toNativeSeparators(h.arquivo_).toStdString();
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler o histórico de publicações " + nome + ": " +
                                 motivo_arquivo(f).toStdString());
    try {
        const json lido = ler_json_externo(f.readAll().toStdString());
        for (const json& r : lido.at("publicacoes"))
            h.registros_.push_back(
                {QString::fromStdString(r.at("versao").get<std::string>()),
                 QString::fromStdString(r.at("assinatura_html").get<std::string>()),
                 r.at("vista_online").get<bool>()});
    } catch (const std::exception& e) {
        throw std::runtime_error("o histórico de publicações " + nome + " está estragado (" +
                                 e.what() +
                                 "); recupere-o da sua cópia de segurança da pasta das chaves");
    }
    return h;
}

std::optional<Historico::Registro> Historico::outra_pagina(const QString& versao,
                                                           const QString& assinatura) const {
    std::optional<Registro> achado;
    for (const Registro& r : registros_)
        if (numeros_versao(r.versao) == numeros_versao(versao) && r.assinatura != assinatura &&
            (!achado || (r.online && !achado->online)))
            achado = r;
    return achado;
}

void Historico::anotar(const QString& versao, const QString& assinatura, bool online) {
    for (Registro& r : registros_)
        if (r.versao == versao && r.assinatura == assinatura) {
            r.online = r.online || online;
            return;
        }
    registros_.push_back({versao, assinatura, online});
}

void Historico::gravar() const {
    json lista = json::array();
    for (const Registro& r : registros_)
        lista.push_back({{"versao", r.versao.toStdString()},
                         {"assinatura_html", r.assinatura.toStdString()},
                         {"vista_online", r.online}});
    const json historico = {{"publicacoes", lista}};
    gravar_arquivo_inteiro(arquivo_, QByteArray::fromStdString(historico.dump(2) + "\n"),
                           QDir::toNativeSeparators(arquivo_));
}

}  // namespace torvelina
