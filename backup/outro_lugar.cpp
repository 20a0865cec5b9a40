#include "backup/outro_lugar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "backup/arquivo_copia.h"
#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/copias.h"
#include "backup/decisoes_copia.h"
#include "core/arquivo_inteiro.h"
#include "core/espaco_livre.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

QString arquivo_lugar(const QString& pasta_dados) {
    return QDir(pasta_dados).filePath(QStringLiteral("outro-lugar.json"));
}

QString arquivo_estado(const QString& pasta_dados) {
    return QDir(pasta_dados).filePath(QStringLiteral("outro-lugar-estado.json"));
}

json ler_json(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    json j = json::parse(f.read(1 << 16).toStdString(), nullptr, false);
    return j.is_object() ? j : json(nullptr);
}

QString texto(const json& j, const char* chave) {
    const auto it = j.find(chave);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                            : QString();
}

QDateTime data(const json& j, const char* chave) {
    return QDateTime::fromString(texto(j, chave), Qt::ISODate);
}

bool logico(const json& j, const char* chave) {
    const auto it = j.find(chave);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::string iso(const QDateTime& d) {
    return d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string();
}

// Kept as well as it can be: a data folder too full for this small file keeps the earlier state.
void gravar_estado(const QString& pasta_dados, const EstadoOutroLugar& e) {
    json j = json::object();
    j["pasta"] = e.pasta.toStdString();
    j["ultima_copia"] = iso(e.ultima_copia);
    j["gravada_em"] = iso(e.gravada_em);
    j["conferida"] = e.conferida;
    j["falha_desde"] = iso(e.falha_desde);
    j["motivo"] = e.motivo.toStdString();
    j["avisado"] = e.avisado;
    try {
        gravar_arquivo_inteiro(arquivo_estado(pasta_dados), QByteArray::fromStdString(j.dump(2)),
                               QStringLiteral("o estado das cópias em outro lugar"));
    } catch (const std::exception&) {
    }
}

// A copy file of the place, read from its header.
struct ArquivoNoLugar {
    QString caminho;
    CabecalhoCopia cabecalho;
};

// The copy files in `pasta` written for `chave`, newest first. Files another computer wrote there
// (another key), and files that are no copy file, are left out.
std::vector<ArquivoNoLugar> arquivos_do_lugar(const QString& pasta, const ChaveCopias& chave) {
    std::vector<ArquivoNoLugar> lista;
    for (const QString& nome : listar_arquivos_copia(pasta)) {
        const QString caminho = QDir(pasta).filePath(nome);
        try {
            CabecalhoCopia c = ler_cabecalho_copia(caminho);
            if (c.chave_publica == chave.publica) lista.push_back({caminho, std::move(c)});
        } catch (const std::exception&) {
        }
    }
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) {
        return a.cabecalho.feita > b.cabecalho.feita;
    });
    return lista;
}

// Removes the files of `pasta` for `chave` that rotation no longer keeps, as at home; never
// `novo`.
void girar_lugar(const QString& pasta, const ChaveCopias& chave, const QString& novo) {
    const std::vector<ArquivoNoLugar> arquivos = arquivos_do_lugar(pasta, chave);
    std::vector<Copia> copias;
    for (const ArquivoNoLugar& a : arquivos) {
        Copia c;
        c.pasta = a.caminho;
        c.feita = a.cabecalho.feita;
        copias.push_back(c);
    }
    const std::vector<bool> manter = copias_a_manter(copias, novo);
    for (size_t i = 0; i < copias.size(); ++i)
        if (!manter[i]) QFile::remove(copias[i].pasta);
}

// Removes the files of `pasta` for `chave` whose copy at home has been marked damaged since they
// were written (a run finds damage in its storage after its copy went there): a file there is
// never marked, and a new computer would be given the newest. The copy at home stays as it is.
void remover_danificadas(const QString& pasta, const ChaveCopias& chave,
                         const std::vector<Copia>& em_casa) {
    for (const ArquivoNoLugar& a : arquivos_do_lugar(pasta, chave))
        for (const Copia& c : em_casa)
            if (c.tipo == Copia::Tipo::Copia && c.danificada && !c.sem_registro &&
                c.feita == a.cabecalho.feita)
                QFile::remove(a.caminho);
}

// The newest copy at home the place should hold: a copy taken at a start (replaced data are this
// computer's past, not its newest data), not damaged, with its files.
std::optional<Copia> copia_para_levar(const QString& pasta_dados) {
    for (const Copia& c : listar_copias(pasta_copias(pasta_dados)))
        if (c.tipo == Copia::Tipo::Copia && !c.danificada &&
            conferir_copia(c) == SituacaoCopia::Boa)
            return c;
    return std::nullopt;
}

// What the copy file of `copia` takes, rounded up: its files, the archive's entries and the
// encryption's few bytes per 64 KiB message.
qint64 tamanho_previsto(const Copia& copia) {
    const Medida m = medir_arvore(copia.pasta);
    return m.bytes + m.bytes / 1024 + (m.arquivos + 16) * 1024 + 64 * 1024;
}

// The margin a copy file leaves free in `pasta`: the copies' margin when the place is on the
// data's own disk (a folder a cloud service syncs, say), which must keep room for the data.
qint64 margem_lugar(const QString& pasta_dados, const QString& pasta) {
    if (QStorageInfo(pasta).rootPath() != QStorageInfo(pasta_dados).rootPath())
        return MARGEM_OUTRO_LUGAR;
    const QString navegador = QDir(pasta_dados).filePath(QStringLiteral("navegador"));
    return std::max(MARGEM_OUTRO_LUGAR, margem_copia(tamanho_arvore(navegador)));
}

// What ends the names of the files written for `chave`: a folder two computers share (one cloud
// folder for the clinic) holds each one's files under names of its own, and each removes only
// its own cut-off writings, never the other's writing in progress.
QString marca_da_chave(const ChaveCopias& chave) {
    return QStringLiteral("_") + QString::fromLatin1(chave.publica.left(4).toHex()) +
           EXTENSAO_ARQUIVO_COPIA;
}

// The copy's folder name and this computer's mark: "2026-03-14_08-30-00_1a2b3c4d.torvelina-copia".
QString nome_arquivo(const QString& pasta, const Copia& copia, const ChaveCopias& chave) {
    const QString base = QFileInfo(copia.pasta).fileName();
    QString nome = base + marca_da_chave(chave);
    for (int n = 2; QFileInfo::exists(QDir(pasta).filePath(nome)); ++n)
        nome = base + QStringLiteral("_%1").arg(n) + marca_da_chave(chave);
    return QDir(pasta).filePath(nome);
}

// The partial files of this computer's cut-off writings.
void remover_parciais_da_chave(const QString& pasta, const ChaveCopias& chave) {
    const QDir dir(pasta);
    for (const QString& nome :
         dir.entryList({PREFIXO_PARCIAL + QStringLiteral("*") + marca_da_chave(chave)},
                       QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(nome));
}

}  // namespace

void guardar_outro_lugar(const QString& pasta_dados, const OutroLugar& lugar) {
    json j = json::object();
    j["pasta"] = QDir::cleanPath(lugar.pasta).toStdString();
    j["chave"] = chave_para_json(lugar.chave);
    j["escolhido"] = iso(lugar.escolhido);
    QDir().mkpath(pasta_dados);
    gravar_arquivo_inteiro(arquivo_lugar(pasta_dados), QByteArray::fromStdString(j.dump(2)),
                           QStringLiteral("a escolha do outro lugar das cópias"));
}

std::optional<OutroLugar> outro_lugar(const QString& pasta_dados) {
    const json j = ler_json(arquivo_lugar(pasta_dados));
    if (j.is_null() || !j.contains("chave")) return std::nullopt;
    OutroLugar l;
    l.pasta = texto(j, "pasta");
    l.escolhido = data(j, "escolhido");
    try {
        l.chave = chave_de_json(j["chave"]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (l.pasta.isEmpty()) return std::nullopt;
    return l;
}

std::optional<EstadoOutroLugar> estado_outro_lugar(const QString& pasta_dados) {
    const std::optional<OutroLugar> lugar = outro_lugar(pasta_dados);
    const json j = ler_json(arquivo_estado(pasta_dados));
    // The state of an earlier place is not this one's.
    if (!lugar || j.is_null() || texto(j, "pasta") != QDir::cleanPath(lugar->pasta))
        return std::nullopt;
    EstadoOutroLugar e;
    e.pasta = texto(j, "pasta");
    e.ultima_copia = data(j, "ultima_copia");
    e.gravada_em = data(j, "gravada_em");
    e.conferida = logico(j, "conferida");
    e.falha_desde = data(j, "falha_desde");
    e.motivo = texto(j, "motivo");
    e.avisado = logico(j, "avisado");
    return e;
}

GravacaoOutroLugar copiar_para_outro_lugar(const QString& pasta_dados, const QDateTime& agora,
                                           const std::function<void(qint64)>& gravados) {
    using Resultado = GravacaoOutroLugar::Resultado;
    GravacaoOutroLugar g;
    const std::optional<OutroLugar> lugar = outro_lugar(pasta_dados);
    if (!lugar) return g;
    const QString pasta = QDir::cleanPath(lugar->pasta);
    // Before the newest good copy is looked for: with none left, the place keeps none rather
    // than a damaged one.
    remover_danificadas(pasta, lugar->chave, listar_copias(pasta_copias(pasta_dados)));
    const std::optional<Copia> copia = copia_para_levar(pasta_dados);
    if (!copia) return g;
    EstadoOutroLugar estado = estado_outro_lugar(pasta_dados).value_or(EstadoOutroLugar{});
    estado.pasta = pasta;

    const auto falhou = [&](const QString& motivo, bool conferida) {
        g.resultado = Resultado::Falhou;
        g.motivo = motivo;
        // A date ahead of the clock (a clock once set ahead) would never become 7 days old, and
        // the user would never be told: taken as now.
        if (!estado.falha_desde.isValid() || estado.falha_desde > agora) estado.falha_desde = agora;
        estado.motivo = motivo;
        estado.conferida = conferida;
        gravar_estado(pasta_dados, estado);
        return g;
    };
    const auto alcancado = [&](Resultado r, const QString& arquivo, const QDateTime& feita) {
        g.resultado = r;
        g.arquivo = arquivo;
        estado.ultima_copia = feita;
        if (r == Resultado::Gravada) {
            estado.gravada_em = agora;
            estado.conferida = true;
        }
        estado.falha_desde = {};
        estado.motivo.clear();
        estado.avisado = false;
        gravar_estado(pasta_dados, estado);
        return g;
    };

    // Never made here: a pen drive's folder missing is the drive out, and a folder made in its
    // place would put the copies on this computer's own disk.
    const QFileInfo info(pasta);
    if (!info.isDir())
        return falhou(
            QStringLiteral("a pasta “%1” não foi encontrada (o pen drive ou o disco dela está "
                           "desconectado?)")
                .arg(QDir::toNativeSeparators(pasta)),
            estado.conferida);
    if (!info.isWritable())
        return falhou(QStringLiteral("não é possível gravar na pasta “%1” (o pen drive está "
                                     "protegido contra gravação?)")
                          .arg(QDir::toNativeSeparators(pasta)),
                      estado.conferida);
    remover_parciais_da_chave(pasta, lugar->chave);
    const std::vector<ArquivoNoLugar> ja = arquivos_do_lugar(pasta, lugar->chave);
    for (const ArquivoNoLugar& a : ja)
        if (a.cabecalho.feita == copia->feita)
            return alcancado(Resultado::EmDia, a.caminho, copia->feita);

    const qint64 previsto = tamanho_previsto(*copia);
    const qint64 margem = margem_lugar(pasta_dados, pasta);
    if (!sobraria_espaco(pasta, previsto, margem))
        return falhou(QStringLiteral("não há espaço livre suficiente em “%1” (a cópia precisa de "
                                     "%2 MB livres, e há %3 MB)")
                          .arg(QDir::toNativeSeparators(pasta))
                          .arg(megas_necessarios(previsto, margem))
                          .arg(espaco_livre(pasta) / (1024 * 1024)),
                      estado.conferida);
    const QString arquivo = nome_arquivo(pasta, *copia, lugar->chave);
    qint64 tamanho = 0;
    try {
        tamanho = gravar_arquivo_copia(*copia, arquivo, lugar->chave, gravados);
    } catch (const CopiaGravadaNaoConfere& e) {
        return falhou(QString::fromUtf8(e.what()), false);
    } catch (const std::exception& e) {
        return falhou(QString::fromUtf8(e.what()), estado.conferida);
    }
    // Looked at again through its folder: a drive pulled out while it was written may have taken
    // the file with it, whatever the writing saw.
    if (QFileInfo(arquivo).size() != tamanho || !QFileInfo(arquivo).isFile())
        return falhou(QStringLiteral("a cópia gravada em “%1” não está mais lá (o pen drive foi "
                                     "retirado durante a gravação?)")
                          .arg(QDir::toNativeSeparators(pasta)),
                      estado.conferida);
    girar_lugar(pasta, lugar->chave, arquivo);
    return alcancado(Resultado::Gravada, arquivo, copia->feita);
}

QString aviso_devido_outro_lugar(const QString& pasta_dados, const QDateTime& agora) {
    const std::optional<EstadoOutroLugar> estado = estado_outro_lugar(pasta_dados);
    if (!estado || !avisar_outro_lugar(*estado, agora)) return {};
    return aviso_outro_lugar(*estado);
}

void marcar_outro_lugar_avisado(const QString& pasta_dados, const QDateTime& agora) {
    std::optional<EstadoOutroLugar> estado = estado_outro_lugar(pasta_dados);
    if (!estado || !avisar_outro_lugar(*estado, agora)) return;
    estado->avisado = true;
    gravar_estado(pasta_dados, *estado);
}

bool avisar_outro_lugar(const EstadoOutroLugar& estado, const QDateTime& agora) {
    return estado.falha_desde.isValid() && !estado.avisado &&
           estado.falha_desde.date().daysTo(agora.date()) >= DIAS_SEM_OUTRO_LUGAR;
}

QString aviso_outro_lugar(const EstadoOutroLugar& estado) {
    const QString ultima =
        estado.ultima_copia.isValid()
            ? QStringLiteral("A última cópia guardada lá é de %1.")
                  .arg(estado.ultima_copia.toString(QStringLiteral("dd/MM/yyyy")))
            : QStringLiteral("Nenhuma cópia foi guardada lá ainda.");
    return QStringLiteral(
               "O Torvelina não consegue guardar a cópia dos dados em “%1” desde %2: %3.\n\n%4\n\n"
               "Conecte o pen drive ou o disco dessa pasta (ou confira a pasta na rede) e deixe o "
               "Torvelina aberto: a cópia é guardada lá sozinha. Para escolher outro lugar, use o "
               "programa “Restaurar dados do Torvelina”.")
        .arg(QDir::toNativeSeparators(estado.pasta),
             estado.falha_desde.toString(QStringLiteral("dd/MM/yyyy")), estado.motivo, ultima);
}

ResumoOutroLugar resumir_outro_lugar(const QString& pasta, const ChaveCopias& chave) {
    ResumoOutroLugar r;
    r.alcancado = QFileInfo(pasta).isDir() && QDir(pasta).isReadable();
    for (const ArquivoNoLugar& a : arquivos_do_lugar(pasta, chave)) {
        if (r.quantas++ == 0) r.mais_nova = a.cabecalho.feita;
        r.bytes += a.cabecalho.tamanho_arquivo;
    }
    return r;
}

}  // namespace torvelina
