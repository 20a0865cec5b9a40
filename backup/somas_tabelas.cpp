#include "backup/somas_tabelas.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <exception>
#include <nlohmann/json.hpp>

#include "backup/copias.h"
#include "backup/danos_tabelas.h"
#include "core/arquivo_inteiro.h"
#include "core/linha_erro.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

const QString ARQUIVO = QStringLiteral("somas-tabelas.json");
// A file larger than this is not one the program wrote (a few hundred bytes a table).
constexpr qint64 MAIOR_ARQUIVO = qint64(16) << 20;
// The end of every LevelDB table: its footer's magic number, little-endian. A table the engine is
// still writing does not end so (its footer is written last).
constexpr char FIM_DE_TABELA[] = "\x57\xfb\x80\x8b\x24\x75\x47\xdb";

// Noting runs on the copy's thread at start and on the run's own thread: one at a time.
std::mutex anotando;

QString caminho_arquivo(const QString& pasta_dados) {
    return QDir(pasta_dados).filePath(ARQUIVO);
}

// The list's own sum, so that rotted bytes in the file are never taken for a table's sum.
std::string somar_lista(const json& tabelas) {
    return somar_bytes(QByteArray::fromStdString(tabelas.dump())).toStdString();
}

void gravar(const QString& pasta_dados, const SomasCopia& somas) {
    json tabelas = json::object();
    for (const auto& [caminho, t] : somas.tabelas)
        tabelas[caminho.toStdString()] = {{"tamanho", t.tamanho},
                                          {"nascimento", t.nascimento.toMSecsSinceEpoch()},
                                          {"soma", somas.arquivos.at(caminho).toStdString()}};
    json r;
    r["algoritmo"] = "BLAKE2b-256";
    r["tabelas"] = tabelas;
    r["soma"] = somar_lista(tabelas);
    gravar_arquivo_inteiro(caminho_arquivo(pasta_dados), QByteArray::fromStdString(r.dump(1)),
                           ARQUIVO);
}

// Whether the engine has finished writing the table `caminho`.
bool inteira(const QString& caminho) {
    QFile f(caminho);
    constexpr qint64 n = sizeof FIM_DE_TABELA - 1;
    return f.open(QIODevice::ReadOnly) && f.size() >= n && f.seek(f.size() - n) &&
           f.read(n) == QByteArrayView(FIM_DE_TABELA, n);
}

}  // namespace

SomasCopia somas_tabelas_anotadas(const QString& pasta_dados) {
    SomasCopia somas;
    QFile arquivo(caminho_arquivo(pasta_dados));
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.size() > MAIOR_ARQUIVO) return somas;
    const json r = json::parse(arquivo.readAll().toStdString(), nullptr, false);
    if (!r.is_object() || !r.contains("tabelas") || !r["tabelas"].is_object()) return somas;
    try {
        if (r.value("soma", json()) != somar_lista(r["tabelas"])) return somas;
    } catch (const std::exception&) {
        return somas;
    }
    for (const auto& [caminho, t] : r["tabelas"].items()) {
        if (!t.is_object() || !t.value("tamanho", json()).is_number_integer() ||
            !t.value("nascimento", json()).is_number_integer() ||
            !t.value("soma", json()).is_string())
            continue;
        const QString c = QString::fromStdString(caminho);
        somas.tabelas[c] = {t["tamanho"].get<qint64>(),
                            QDateTime::fromMSecsSinceEpoch(t["nascimento"].get<qint64>(), Qt::UTC)};
        somas.arquivos[c] = QByteArray::fromStdString(t["soma"].get<std::string>());
    }
    return somas;
}

QStringList tabelas_anotadas_alteradas(const QString& pasta_dados, const QString& navegador,
                                       const SomasCopia* agora) {
    return tabelas_alteradas(somas_tabelas_anotadas(pasta_dados), navegador, agora,
                             OrigemSomas::Anotadas);
}

bool anotar_tabelas(const QString& pasta_dados, const QString& navegador, std::stop_token parar) {
    const std::lock_guard trava(anotando);
    const SomasCopia antes = somas_tabelas_anotadas(pasta_dados);
    const std::optional<SomasCopia> copia =
        somas_da_copia_mais_nova(listar_copias(pasta_copias(pasta_dados)));
    const auto soma_em = [](const SomasCopia& s, const QString& caminho, const Tabela& t) {
        const auto tabela = s.tabelas.find(caminho);
        const auto soma = s.arquivos.find(caminho);
        return tabela != s.tabelas.end() && tabela->second == t && soma != s.arquivos.end()
                   ? soma->second
                   : QByteArray();
    };
    SomasCopia depois;
    bool todas = true;
    for (const auto& [caminho, t] : tabelas_de(navegador)) {
        const QByteArray na_copia = copia ? soma_em(*copia, caminho, t) : QByteArray();
        QByteArray soma = soma_em(antes, caminho, t);
        // Held by the newest copy: nothing to note, unless the sum noted differs from the copy's
        // (damage, kept so that it is found again).
        if (!na_copia.isEmpty() && (soma.isEmpty() || soma == na_copia)) continue;
        if (soma.isEmpty()) {
            const QString arquivo = QDir(navegador).filePath(caminho);
            if (!inteira(arquivo)) {
                todas = false;
                continue;
            }
            try {
                soma = somar_arquivo(arquivo, parar);
            } catch (const std::exception&) {
                // Deleted by the engine meanwhile, or unreadable now: looked at again later.
                todas = false;
                continue;
            }
        }
        if (parar.stop_requested()) return false;
        depois.tabelas[caminho] = t;
        depois.arquivos[caminho] = soma;
    }
    if (depois.tabelas == antes.tabelas && depois.arquivos == antes.arquivos) return todas;
    try {
        gravar(pasta_dados, depois);
    } catch (const std::exception& e) {
        escrever_linha_erro(QStringLiteral("somas das tabelas do armazenamento não anotadas: ") +
                            QString::fromUtf8(e.what()));
        return false;
    }
    return todas;
}

AnotacaoTabelas::AnotacaoTabelas(QString pasta_dados, QString navegador)
    : pasta_dados_(std::move(pasta_dados)),
      navegador_(std::move(navegador)),
      fio_([this](std::stop_token parar) { trabalhar(parar); }) {}

AnotacaoTabelas::~AnotacaoTabelas() {
    fio_.request_stop();
    fio_.join();
}

void AnotacaoTabelas::pedir() {
    {
        const std::lock_guard trava(mutex_);
        pedido_ = true;
    }
    pedido_cv_.notify_one();
}

void AnotacaoTabelas::trabalhar(std::stop_token parar) {
    constexpr int MAIS_TENTATIVAS = 30;  // 2 s apart: a table's writing takes far less
    int tentativas = 0;
    std::unique_lock trava(mutex_);
    for (;;) {
        if (tentativas > 0)
            pedido_cv_.wait_for(trava, parar, std::chrono::seconds(2), [this] { return pedido_; });
        else
            pedido_cv_.wait(trava, parar, [this] { return pedido_; });
        if (parar.stop_requested()) return;
        if (pedido_) tentativas = MAIS_TENTATIVAS;
        pedido_ = false;
        trava.unlock();
        const bool todas = anotar_tabelas(pasta_dados_, navegador_, parar);
        trava.lock();
        tentativas = todas ? 0 : tentativas - 1;
    }
}

}  // namespace torvelina
