/*
 * Stores the damage lines as one JSON array of strings, replaced whole at each write and read back
 * leniently, so a missing or malformed file counts as no question.
 */
#include "backup/pergunta_pendente.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "backup/copias.h"
#include "core/arquivo_inteiro.h"

namespace torvelina {

namespace {

QString arquivo_pendente(const QString& pasta_dados) {
    return QDir(pasta_copias(pasta_dados)).filePath(QStringLiteral("pergunta-pendente.json"));
}

}  // namespace

QStringList pergunta_pendente(const QString& pasta_dados) {
    QFile f(arquivo_pendente(pasta_dados));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // With exceptions off, bad JSON gives a discarded value, which is no array; an array cut at 1
    // MiB (1 << 20 bytes) therefore reads as empty too.
    const nlohmann::ordered_json lista =
        nlohmann::ordered_json::parse(f.read(1 << 20).toStdString(), nullptr, false);
    QStringList danos;
    if (lista.is_array())
        for (const auto& d : lista)
            if (d.is_string()) danos << QString::fromStdString(d.get<std::string>());
    return danos;
}

void lembrar_pergunta_pendente(const QString& pasta_dados, const QStringList& danos) {
    // Begun as an array so that empty `danos` is written as `[]`, not `null`.
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const QString& d : danos) lista.push_back(d.toStdString());
    gravar_arquivo_inteiro(arquivo_pendente(pasta_dados), QByteArray::fromStdString(lista.dump(2)),
                           QStringLiteral("a pergunta sem resposta"));
}

void esquecer_pergunta_pendente(const QString& pasta_dados) {
    QFile::remove(arquivo_pendente(pasta_dados));
}

}  // namespace torvelina
