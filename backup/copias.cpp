/*
 * Keeps each copy as a folder whose "copia.json" gravar_registro writes and ler_copia reads back.
 * That reading decides whether a folder counts as a copy: listar_copias takes the folders where it
 * succeeds, copias_sem_registro looks among those where it fails, and conferir_copia repeats it
 * for one copy. No state is held between calls; the disk is the state, and folder names carry part
 * of it through the partial prefix and "_substituidos". For a new copy, proxima_ordem and
 * nome_livre choose its place and name from what already exists.
 */
#include "backup/copias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "backup/arvore_arquivos.h"
#include "backup/decisoes_copia.h"
#include "backup/disco.h"
#include "backup/ligacoes.h"
#include "core/arquivo_inteiro.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

const QString REGISTRO = QStringLiteral("copia.json");

// Far past what one copy a second would reach in thousands of years, far below the overflow.
constexpr qint64 MAIOR_ORDEM = qint64(1) << 40;

const char* nome_tipo(Copia::Tipo tipo) {
    return tipo == Copia::Tipo::Substituidos ? "substituidos" : "copia";
}

// A missing key and a value that is not a whole number (12.5, "12", null) both give `ausente`, so
// passing -1 keeps "not recorded" apart from a real 0.
qint64 inteiro(const json& r, const char* chave, qint64 ausente) {
    const auto it = r.find(chave);
    return it != r.end() && it->is_number_integer() ? it->get<qint64>() : ausente;
}

}  // namespace

std::optional<Copia> ler_copia(const QString& pasta) {
    QFile arquivo(QDir(pasta).filePath(REGISTRO));
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.size() > (1 << 16)) return std::nullopt;
    // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
    // object, so the next line rejects it without a throw.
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
    // The date is the one field a record must have; the others fall back to defaults.
    // gravar_registro stores it in UTC, hence the conversion below.
    if (!c.feita.isValid()) return std::nullopt;
    c.feita = c.feita.toLocalTime();
    c.versao = texto("versao");
    c.tipo = texto("tipo") == "substituidos" ? Copia::Tipo::Substituidos : Copia::Tipo::Copia;
    const auto dano = r.find("danificada");
    c.danificada = dano != r.end() && dano->is_boolean() && dano->get<bool>();
    c.tamanho = inteiro(r, "tamanho", -1);
    c.arquivos = inteiro(r, "arquivos", -1);
    c.ordem = inteiro(r, "ordem", 0);
    // An order no run of the program writes (a rotted record) would put this copy before every
    // other and overflow the next one: read as a record without one.
    if (c.ordem < 0 || c.ordem > MAIOR_ORDEM) c.ordem = 0;
    c.somas = texto("somas");
    c.restaurada = texto("restaurada");
    if (!QFileInfo(c.navegador()).isDir()) return std::nullopt;
    return c;
}

QString Copia::navegador() const {
    return QDir(pasta).filePath(QStringLiteral("navegador"));
}

// Formatted in pieces because the "s" of "às" inside a Qt format string would be replaced by the
// seconds.
QString data_e_hora(const QDateTime& quando) {
    return quando.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ") +
           quando.toString(QStringLiteral("HH:mm"));
}

QString pasta_copias(const QString& pasta_dados) {
    return QDir(pasta_dados).filePath(QStringLiteral("copias"));
}

std::vector<Copia> listar_copias(const QString& copias) {
    std::vector<Copia> lista;
    const QFileInfoList pastas =
        QDir(copias).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : pastas) {
        // remover_copia renames a folder with its record still inside, so the record may read
        // well; only the name keeps it out of the list.
        if (info.fileName().startsWith(QLatin1String(PREFIXO_PARCIAL))) continue;
        if (auto c = ler_copia(info.absoluteFilePath())) lista.push_back(std::move(*c));
    }
    // Not by date alone: a clock set wrong once would put a new copy among the old ones.
    std::stable_sort(lista.begin(), lista.end(), [](const Copia& a, const Copia& b) {
        // A copy with order 8 dated 2020 comes before one with order 7 dated 2026. Dates decide
        // only between equal orders, such as two records that both read as 0.
        return a.ordem != b.ordem ? a.ordem > b.ordem : a.feita > b.feita;
    });
    return lista;
}

std::vector<Copia> copias_sem_registro(const QString& copias) {
    std::vector<Copia> lista;
    const QFileInfoList pastas =
        QDir(copias).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : pastas) {
        const QString nome = info.fileName();
        const QDir pasta(info.absoluteFilePath());
        // A folder with neither a record nor "navegador" is not taken for a copy, and one that
        // ler_copia accepts belongs to listar_copias. Replaced-data sets that never got their data
        // are passed over too, as they hold nothing to report.
        if (nome.startsWith(QLatin1String(PREFIXO_PARCIAL)) ||
            !(pasta.exists(REGISTRO) || pasta.exists(QStringLiteral("navegador"))) ||
            conjunto_sem_dados(info.absoluteFilePath()) || ler_copia(info.absoluteFilePath()))
            continue;
        Copia c;
        c.pasta = info.absoluteFilePath();
        // The name `nome_livre` gave it: "2026-03-14_08-30-00", "_substituidos" for replaced data.
        c.feita = QDateTime::fromString(nome.left(19), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        if (!c.feita.isValid()) c.feita = info.lastModified();
        c.tipo = nome.contains(QLatin1String("_substituidos")) ? Copia::Tipo::Substituidos
                                                               : Copia::Tipo::Copia;
        c.danificada = true;
        c.sem_registro = true;
        const Medida medida = medir_arvore(c.navegador());
        c.tamanho = medida.bytes;
        c.arquivos = medida.arquivos;
        lista.push_back(std::move(c));
    }
    std::sort(lista.begin(), lista.end(),
              [](const Copia& a, const Copia& b) { return a.feita > b.feita; });
    return lista;
}

bool conjunto_sem_dados(const QString& pasta) {
    const QFileInfo info(pasta);
    const QString dados = QDir(pasta).filePath(QStringLiteral("navegador"));
    // The name `nome_livre` gives replaced data; a link there, even one that leads nowhere, is
    // someone's and stays.
    return info.isDir() && !e_ligacao(pasta) &&
           info.fileName().contains(QLatin1String("_substituidos")) &&
           !info.fileName().startsWith(QLatin1String(PREFIXO_PARCIAL)) &&
           !QFileInfo::exists(dados) && !e_ligacao(dados);
}

// Orders 3, 0 and 7 give 8. An empty list gives 1, so a new copy never gets the 0 that stands for
// a record without an order.
qint64 proxima_ordem(const std::vector<Copia>& copias) {
    qint64 maior = 0;
    for (const Copia& c : copias)
        if (c.ordem <= MAIOR_ORDEM) maior = std::max(maior, c.ordem);
    return maior + 1;
}

SituacaoCopia conferir_copia(const Copia& copia) {
    const std::optional<Copia> agora = ler_copia(copia.pasta);
    return situacao_copia(agora, agora ? medir_arvore(agora->navegador()) : Medida{});
}

QString motivo_da_situacao(SituacaoCopia s) {
    switch (s) {
        case SituacaoCopia::Ausente:
            return QStringLiteral(
                "ela não existe mais (o Torvelina apaga as cópias mais antigas à medida que faz "
                "novas)");
        case SituacaoCopia::Danificada:
            return QStringLiteral("ela tem dados danificados");
        case SituacaoCopia::Incompleta:
            return QStringLiteral("faltam arquivos dela no disco");
        case SituacaoCopia::Boa:
            break;
    }
    return {};
}

void remover_copia(const Copia& copia) {
    const QFileInfo info(copia.pasta);
    const QString fora = info.dir().filePath(PREFIXO_PARCIAL + info.fileName());
    if (!QDir().rename(copia.pasta, fora)) return;
    try {
        // The rename is forced to the disk before any file is deleted. Otherwise a power cut could
        // bring back the old, listed name on a folder already partly emptied.
        forcar_pasta_ao_disco(info.absolutePath());
    } catch (const std::exception&) {
        // Out of the list all the same; the next start removes what is left.
    }
    apagar_arvore(fora);
}

void gravar_registro(const Copia& c) {
    json r;
    r["feita"] = c.feita.toUTC().toString(Qt::ISODateWithMs).toStdString();
    r["versao"] = c.versao.toStdString();
    r["tipo"] = nome_tipo(c.tipo);
    r["danificada"] = c.danificada;
    r["tamanho"] = c.tamanho;
    r["arquivos"] = c.arquivos;
    r["ordem"] = c.ordem;
    if (!c.somas.isEmpty()) r["somas"] = c.somas.toStdString();
    if (!c.restaurada.isEmpty()) r["restaurada"] = c.restaurada.toStdString();
    const QString caminho = QDir(c.pasta).filePath(REGISTRO);
    gravar_arquivo_inteiro(caminho, QByteArray::fromStdString(r.dump(2)),
                           QStringLiteral("o registro da cópia ") + c.pasta);
    forcar_ao_disco(caminho);
    forcar_pasta_ao_disco(c.pasta);
}

// Works on its own copy of the object, so the caller's flag stays as it was. The whole record is
// rewritten from these fields: pass one freshly read, or newer values on the disk are lost.
void marcar_danificada(Copia copia) {
    copia.danificada = true;
    gravar_registro(copia);
}

QString nome_livre(const QString& copias, const QDateTime& quando, Copia::Tipo tipo) {
    QString base = quando.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (tipo == Copia::Tipo::Substituidos) base += QStringLiteral("_substituidos");
    const QDir dir(copias);
    QString nome = base;
    // Both forms are checked because a folder being written or removed holds its name under the
    // prefix, and a rename between the two would collide. With "2026-03-14_08-30-00" taken either
    // way, "_2" is tried, then "_3". Nothing reserves the name returned.
    for (int n = 2; dir.exists(nome) || dir.exists(PREFIXO_PARCIAL + nome); ++n)
        nome = base + QStringLiteral("_%1").arg(n);
    return nome;
}

}  // namespace torvelina
