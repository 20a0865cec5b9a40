/*
 * Keeps one small JSON note about daily copies that could not be made, and turns it into the
 * notice the user reads. anotar_copia_nao_feita reads the earlier note through copias_paradas,
 * works out since when copies have been missing and writes the note again; esquecer_copias_paradas
 * deletes it. The functions after these touch no disk: they take the noted value and decide
 * whether to warn and in what words.
 */
#include "backup/copias_paradas.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "backup/copias.h"
#include "core/arquivo_inteiro.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

QString arquivo(const QString& pasta_dados) {
    return QDir(pasta_dados).filePath(QStringLiteral("copias-paradas.json"));
}

QString texto(const json& registro, const char* chave) {
    const auto it = registro.find(chave);
    return it != registro.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString();
}

}  // namespace

CopiasParadas anotar_copia_nao_feita(const QString& pasta_dados, const QDateTime& agora,
                                     const QString& motivo, bool falta_espaco) {
    // A date ahead of the clock (a clock once set ahead, a rotted record) would never become two
    // days old: taken as now.
    const auto ate_agora = [&](const QDateTime& d) {
        return d.isValid() && d <= agora ? d : agora;
    };
    CopiasParadas p{agora, motivo, falta_espaco};
    if (const std::optional<CopiasParadas> antes = copias_paradas(pasta_dados))
        p.desde = ate_agora(antes->desde);
    // The list is newest first, so the first daily copy found settles the date, over any earlier
    // note; replaced data do not count. A copy of the 10th and a note since the 12th give the
    // 10th; without the copy the 12th stands, and with neither, `agora`.
    for (const Copia& c : listar_copias(pasta_copias(pasta_dados)))
        if (c.tipo == Copia::Tipo::Copia) {
            p.desde = ate_agora(c.feita);
            break;
        }
    json registro = json::object();
    registro["desde"] = p.desde.toString(Qt::ISODate).toStdString();
    registro["motivo"] = motivo.toStdString();
    registro["falta_espaco"] = falta_espaco;
    try {
        gravar_arquivo_inteiro(arquivo(pasta_dados), QByteArray::fromStdString(registro.dump(2)),
                               QStringLiteral("o registro das cópias não feitas"));
    } catch (const std::exception&) {
        // The start tells the user all the same; only the date of the first is not kept.
    }
    return p;
}

void esquecer_copias_paradas(const QString& pasta_dados) {
    QFile::remove(arquivo(pasta_dados));
}

std::optional<CopiasParadas> copias_paradas(const QString& pasta_dados) {
    QFile f(arquivo(pasta_dados));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reads at most 65536 bytes; broken JSON gives a discarded value instead of an exception and
    // counts as no note.
    const json registro = json::parse(f.read(1 << 16).toStdString(), nullptr, false);
    if (!registro.is_object()) return std::nullopt;
    CopiasParadas p;
    p.desde = QDateTime::fromString(texto(registro, "desde"), Qt::ISODate);
    p.motivo = texto(registro, "motivo");
    const auto espaco = registro.find("falta_espaco");
    p.falta_espaco = espaco != registro.end() && espaco->is_boolean() && espaco->get<bool>();
    // The notice needs both date and reason, so a note lacking either is dropped whole, while a
    // missing `falta_espaco` just reads as false.
    if (!p.desde.isValid() || p.motivo.isEmpty()) return std::nullopt;
    return p;
}

// Counts changes of date, not hours: from 23:50 on the 14th to 00:10 on the 16th is 2 and warns,
// while 00:10 on the 14th to 23:50 on the 15th is 1 and does not.
bool avisar_copias_paradas(const CopiasParadas& paradas, const QDateTime& agora, bool ha_copias) {
    const QDateTime desde = std::min(paradas.desde, agora);
    return !ha_copias || desde.date().daysTo(agora.date()) >= 2;
}

QString o_que_fazer(const CopiasParadas& paradas) {
    if (paradas.falta_espaco)
        return QStringLiteral(
            "Libere espaço no disco do computador (apague arquivos que não usa e esvazie a "
            "lixeira): o Torvelina tenta fazer a cópia de novo sozinho, a cada hora e sempre que "
            "é aberto.");
    return QStringLiteral(
        "Reinicie o computador e abra o Torvelina de novo; se esta mensagem voltar, peça ajuda "
        "ao suporte técnico e mostre este aviso.");
}

// Date and reason go into one `arg` call, which fills both places in a single pass, so a "%1"
// inside the reason is left as text.
QString aviso_copias_paradas(const CopiasParadas& paradas, bool ha_copias) {
    const QString inicio =
        ha_copias ? QStringLiteral(
                        "O Torvelina não consegue fazer a cópia diária dos dados desde "
                        "%1: %2.")
                        .arg(paradas.desde.toString(QStringLiteral("dd/MM/yyyy")), paradas.motivo)
                  : QStringLiteral(
                        "O Torvelina ainda não conseguiu fazer nenhuma cópia dos "
                        "dados: %1.")
                        .arg(paradas.motivo);
    return inicio +
           QStringLiteral(
               "\n\nSem cópias recentes, os dados não poderão ser recuperados se "
               "forem danificados.\n\n") +
           o_que_fazer(paradas);
}

}  // namespace torvelina
