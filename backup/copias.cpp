#include "backup/copias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arquivo_inteiro.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

const QString REGISTRO = QStringLiteral("copia.json");

const char* nome_tipo(Copia::Tipo tipo) {
    return tipo == Copia::Tipo::Substituidos ? "substituidos" : "copia";
}

std::optional<Copia> ler_copia(const QString& pasta) {
    QFile arquivo(QDir(pasta).filePath(REGISTRO));
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.size() > (1 << 16)) return std::nullopt;
    const json r = json::parse(arquivo.readAll().toStdString(), nullptr, false);
    if (!r.is_object()) return std::nullopt;
    const auto texto = [&](const char* chave) {
        const auto it = r.find(chave);
        return it != r.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString();
    };
    Copia c;
    c.pasta = QFileInfo(pasta).absoluteFilePath();
    c.feita = QDateTime::fromString(texto("feita"), Qt::ISODateWithMs);
    if (!c.feita.isValid()) return std::nullopt;
    c.feita = c.feita.toLocalTime();
    c.versao = texto("versao");
    c.tipo = texto("tipo") == "substituidos" ? Copia::Tipo::Substituidos : Copia::Tipo::Copia;
    const auto dano = r.find("danificada");
    c.danificada = dano != r.end() && dano->is_boolean() && dano->get<bool>();
    const auto tamanho = r.find("tamanho");
    if (tamanho != r.end() && tamanho->is_number_integer()) c.tamanho = tamanho->get<qint64>();
    if (!QFileInfo(c.navegador()).isDir()) return std::nullopt;
    return c;
}

}  // namespace

QString Copia::navegador() const {
    return QDir(pasta).filePath(QStringLiteral("navegador"));
}

QString pasta_copias(const QString& pasta_dados) {
    return QDir(pasta_dados).filePath(QStringLiteral("copias"));
}

std::vector<Copia> listar_copias(const QString& copias) {
    std::vector<Copia> lista;
    const QFileInfoList pastas =
        QDir(copias).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : pastas) {
        if (info.fileName().startsWith(QLatin1String(PREFIXO_PARCIAL))) continue;
        if (auto c = ler_copia(info.absoluteFilePath())) lista.push_back(std::move(*c));
    }
    std::stable_sort(lista.begin(), lista.end(),
                     [](const Copia& a, const Copia& b) { return a.feita > b.feita; });
    return lista;
}

void gravar_registro(const Copia& c) {
    json r;
    r["feita"] = c.feita.toUTC().toString(Qt::ISODateWithMs).toStdString();
    r["versao"] = c.versao.toStdString();
    r["tipo"] = nome_tipo(c.tipo);
    r["danificada"] = c.danificada;
    r["tamanho"] = c.tamanho;
    gravar_arquivo_inteiro(QDir(c.pasta).filePath(REGISTRO), QByteArray::fromStdString(r.dump(2)),
                           QStringLiteral("o registro da cópia ") + c.pasta);
}

void marcar_danificada(Copia copia) {
    copia.danificada = true;
    gravar_registro(copia);
}

QString nome_livre(const QString& copias, const QDateTime& quando, Copia::Tipo tipo) {
    QString base = quando.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (tipo == Copia::Tipo::Substituidos) base += QStringLiteral("_substituidos");
    const QDir dir(copias);
    QString nome = base;
    for (int n = 2; dir.exists(nome) || dir.exists(PREFIXO_PARCIAL + nome); ++n)
        nome = base + QStringLiteral("_%1").arg(n);
    return nome;
}

}  // namespace torvelina
