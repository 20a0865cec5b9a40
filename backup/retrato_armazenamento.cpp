// How a copy is taken from files the engine is writing. Most of the page's data live in the
// engine's LevelDB databases (local storage, each IndexedDB database): a folder whose table files
// ("*.ldb") are written once and only ever deleted, whose logs (a ".log" of the latest writes and
// the "MANIFEST-" naming the live tables) are only ever appended to, and whose "CURRENT" is
// replaced by a rename. So a database is taken in an instant: each of its files hard-linked into
// the copy's own folder on the same disk (a link keeps a table that the engine deletes meanwhile,
// and a log linked is cut later at the size it had when it was looked at), its folder looked at
// before and after, and taken again when the engine changed it meanwhile (a table written or
// deleted, the manifest grown, "CURRENT" replaced); the links are then replaced by copies at
// leisure, each log cut back to its last whole record, so that the engine, opening the copy,
// finds the state its database had at that moment, as after a power cut, and reports no torn
// record. Reading the page's data through the engine in a script world of the program's own was
// the other way: it would hold the page's own script thread for the whole read and could not see
// what the engine keeps beside the page's data. The other files (the engine's small SQLite
// databases with their journals, its settings) change in place: each is copied with its journal
// and compared with the storage afterwards, and taken again while they differ. Where links cannot
// be made (the copies on another disk, a file system without them), the database's files are
// copied at once instead, within the same before-and-after look.
#include "backup/retrato_armazenamento.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backup/arvore_arquivos.h"
#include "backup/copiar_arquivo.h"
#include "backup/ligacoes.h"
#include "backup/registro_leveldb.h"

namespace torvelina {

namespace {

namespace fs = std::filesystem;

constexpr int TENTATIVAS = 20;

[[noreturn]] void falhar(const char* verbo, const QString& caminho, const QString& motivo) {
    throw std::runtime_error(std::string("não foi possível ") + verbo + " " +
                             caminho.toStdString() + ": " + motivo.toStdString());
}

// A pause between attempts, longer each time, so that a burst of writes can end.
void pausa(int tentativa) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * (tentativa + 1)));
}

bool e_log_anexado(const QString& nome) {
    if (nome.startsWith(QLatin1String("MANIFEST-"))) return true;
    if (!nome.endsWith(QLatin1String(".log")) || nome.size() == 4) return false;
    const QString numero = nome.chopped(4);
    return std::all_of(numero.begin(), numero.end(), [](QChar c) { return c.isDigit(); });
}

// The first `tamanho` bytes of the log `de` into the new file `para`, cut at its last whole entry
// (padding after it read past, as the engine reads it) when what follows is only a write cut off:
// the engine was writing it as it was taken. A log whose end cannot be read is kept whole, for the
// engine to read as it reads the storage's own. A log is at most a few megabytes (the engine
// starts a new one then): read whole.
void copiar_log(const QString& de, const QString& para, qint64 tamanho) {
    QFile origem(de), destino(para);
    if (!origem.open(QIODevice::ReadOnly)) falhar("ler", de, origem.errorString());
    QByteArray bytes;
    for (QByteArray parte; bytes.size() < tamanho; bytes += parte) {
        parte = origem.read(tamanho - bytes.size());
        if (origem.error() != QFileDevice::NoError) falhar("ler", de, origem.errorString());
        if (parte.isEmpty()) break;
    }
    const LeituraRegistro leitura = ler_registro_leveldb(bytes);
    const qint64 manter = leitura.so_rasgado ? leitura.inteiro : bytes.size();
    if (!destino.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        destino.write(bytes.constData(), manter) != manter || !destino.flush())
        falhar("gravar", para, destino.errorString());
}

// Whether the files `a` and `b` hold the same bytes (both absent counts as the same).
bool iguais(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    const bool abre_a = fa.open(QIODevice::ReadOnly), abre_b = fb.open(QIODevice::ReadOnly);
    if (!abre_a || !abre_b) return !abre_a && !abre_b && !fa.exists() && !fb.exists();
    if (fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        const QByteArray pa = fa.read(1 << 20), pb = fb.read(1 << 20);
        if (pa.isEmpty() || pa != pb) return false;
    }
    return fb.atEnd();
}

// A file of a database's folder as it was looked at.
struct Estado {
    qint64 tamanho = 0;
    QDateTime nascimento;
    QByteArray conteudo;  // "CURRENT" only: which manifest is live
};
using Olhar = std::map<QString, Estado>;

Olhar olhar(const QString& pasta) {
    Olhar o;
    const QFileInfoList arquivos =
        QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : arquivos) {
        Estado e{info.size(), info.birthTime(), {}};
        if (info.fileName() == QLatin1String("CURRENT")) {
            QFile f(info.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly)) e.conteudo = f.read(4096);
        }
        o[info.fileName()] = std::move(e);
    }
    return o;
}

// Whether the engine left the database as it was between the looks `antes` and `depois`: the
// same files (the same births), the same live manifest, which has not grown, and logs that only
// grew. Its other files (the text "LOG", "LOCK") may change.
bool inalterado(const Olhar& antes, const Olhar& depois) {
    if (antes.size() != depois.size()) return false;
    for (const auto& [nome, a] : antes) {
        const auto it = depois.find(nome);
        if (it == depois.end()) return false;
        const Estado& d = it->second;
        if (a.nascimento != d.nascimento || a.conteudo != d.conteudo) return false;
        if (nome.startsWith(QLatin1String("MANIFEST-")) && a.tamanho != d.tamanho) return false;
        if ((e_log_anexado(nome) || e_tabela(nome)) && d.tamanho < a.tamanho) return false;
    }
    return true;
}

// A file of the copy that is still a link to the storage's, and how much of it to keep (-1: all).
struct Ligado {
    QString caminho;
    qint64 manter = -1;
};

// Links `de` as `para`; false when the system cannot (another disk, no links there).
bool ligar(const QString& de, const QString& para) {
    // UTF-8 paths: the system's names on every system (UTF-16 on Windows, converted).
    const auto caminho = [](const QString& c) {
        const QByteArray utf8 = c.toUtf8();
        return fs::path(
            std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), size_t(utf8.size())));
    };
    std::error_code erro;
    fs::create_hard_link(caminho(de), caminho(para), erro);
    return !erro;
}

// The folder of an IndexedDB database's large values, beside its LevelDB folder; empty for other
// databases. Its files are written whole before the database names them, and never changed.
QString pasta_blobs(const QString& banco) {
    static const QLatin1String SUFIXO(".indexeddb.leveldb");
    if (!banco.endsWith(SUFIXO)) return {};
    return banco.chopped(SUFIXO.size()) + QStringLiteral(".indexeddb.blob");
}

class Retrato {
  public:
    Retrato(const QString& origem, const QString& destino) : de_(origem), para_(destino) {}

    std::map<QString, Tabela> tirar(const std::function<void()>& retratado) {
        if (!QDir().mkpath(para_)) falhar("criar", para_, QStringLiteral("pasta"));
        so_do_usuario(para_);
        QStringList bancos, arquivos;
        percorrer_copiaveis(de_, [&](const QString& relativo, const QFileInfo& info) {
            if (!info.isDir()) {
                arquivos << relativo;
                return;
            }
            if (!QDir().mkpath(para_ + '/' + relativo))
                falhar("criar", para_ + '/' + relativo, QStringLiteral("pasta"));
            if (QFileInfo::exists(info.absoluteFilePath() + QStringLiteral("/CURRENT")))
                bancos << relativo;
        });
        // Folders taken with their database, looked at again then.
        std::set<QString> de_bancos(bancos.begin(), bancos.end());
        for (const QString& banco : bancos)
            if (const QString blobs = pasta_blobs(banco); !blobs.isEmpty()) de_bancos.insert(blobs);
        QStringList outros;
        for (const QString& relativo : arquivos) {
            bool de_banco = false;
            for (QString pai = relativo.section('/', 0, -2); !pai.isEmpty() && !de_banco;
                 pai = pai.section('/', 0, -2))
                de_banco = de_bancos.contains(pai);
            if (!de_banco) outros << relativo;
        }
        for (const QString& banco : bancos) tirar_banco(banco);
        copiar_outros(outros);
        if (retratado) retratado();
        for (const Ligado& l : ligados_) desligar(l);
        return tabelas_;
    }

  private:
    // One database in an instant, taken again while the engine changes it under the look.
    void tirar_banco(const QString& banco) {
        const QString blobs = pasta_blobs(banco);
        for (int tentativa = 0;; ++tentativa) {
            const size_t ligados_antes = ligados_.size();
            const Olhar antes = olhar(de_ + '/' + banco);
            // Gone meanwhile (the page deleted it): not part of the copy.
            if (!antes.contains(QStringLiteral("CURRENT"))) return;
            bool sumiu = false;
            for (const auto& [nome, estado] : antes)
                if (!tomar(banco + '/' + nome, estado.tamanho)) sumiu = true;
            if (!blobs.isEmpty() && !sumiu) sumiu = !tomar_blobs(blobs);
            if (!sumiu && inalterado(antes, olhar(de_ + '/' + banco))) {
                for (const auto& [nome, estado] : antes)
                    if (e_tabela(nome) && estado.nascimento.isValid())
                        tabelas_[banco + '/' + nome] = {estado.tamanho, estado.nascimento.toUTC()};
                return;
            }
            // Taken again from the start.
            ligados_.resize(ligados_antes);
            for (const QString& pasta : {banco, blobs}) {
                if (pasta.isEmpty()) continue;
                apagar_arvore(para_ + '/' + pasta);
                QDir().mkpath(para_ + '/' + pasta);
            }
            if (tentativa + 1 == TENTATIVAS) mudou_sempre(de_ + '/' + banco);
            pausa(tentativa);
        }
    }

    // A file of a database: a table or log linked (a log to be cut at `tamanho`, its size when
    // looked at), or copied at once where it cannot be linked; the rest copied at once. False
    // when it is gone (the engine deleted it under the look).
    bool tomar(const QString& relativo, qint64 tamanho) {
        const QString de = de_ + '/' + relativo, para = para_ + '/' + relativo;
        const QString nome = relativo.section('/', -1);
        const bool anexado = e_log_anexado(nome);
        try {
            if (anexado || e_tabela(nome)) {
                if (ligar(de, para)) {
                    ligados_.push_back({para, anexado ? tamanho : -1});
                    return true;
                }
                if (anexado)
                    copiar_log(de, para, tamanho);
                else
                    copiar_arquivo(de, para);
                return true;
            }
            copiar_arquivo(de, para);
        } catch (const std::runtime_error&) {
            if (!QFileInfo::exists(de)) return false;
            throw;
        }
        return true;
    }

    bool tomar_blobs(const QString& blobs) {
        for (QDirIterator it(de_ + '/' + blobs, QDir::Files | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString relativo = QDir(de_).relativeFilePath(it.next());
            const QString de = de_ + '/' + relativo, para = para_ + '/' + relativo;
            QDir().mkpath(QFileInfo(para).absolutePath());
            if (ligar(de, para)) {
                ligados_.push_back({para, -1});
                continue;
            }
            try {
                copiar_arquivo(de, para);
            } catch (const std::runtime_error&) {
                if (!QFileInfo::exists(de)) return false;
                throw;
            }
        }
        return true;
    }

    // The files changed in place, each SQLite database with its journal: copied, compared with
    // the storage afterwards, and taken again while they differ.
    void copiar_outros(const QStringList& outros) {
        std::map<QString, QStringList> grupos;
        for (const QString& relativo : outros) {
            QString base = relativo;
            for (const char* sufixo : {"-journal", "-wal", "-shm"})
                if (relativo.endsWith(QLatin1String(sufixo)))
                    base = relativo.chopped(qsizetype(std::strlen(sufixo)));
            grupos[base];
        }
        for (auto& [base, membros] : grupos) {
            membros = {base, base + QStringLiteral("-journal"), base + QStringLiteral("-wal"),
                       base + QStringLiteral("-shm")};
            for (int tentativa = 0;; ++tentativa) {
                for (const QString& m : membros) {
                    if (!QFileInfo::exists(de_ + '/' + m)) continue;
                    try {
                        copiar_arquivo(de_ + '/' + m, para_ + '/' + m);
                    } catch (const std::runtime_error&) {
                        // Gone meanwhile (a journal at the end of a write): told by the comparison.
                        if (QFileInfo::exists(de_ + '/' + m)) throw;
                    }
                }
                if (std::all_of(membros.begin(), membros.end(), [&](const QString& m) {
                        return iguais(de_ + '/' + m, para_ + '/' + m);
                    }))
                    break;
                for (const QString& m : membros) QFile::remove(para_ + '/' + m);
                if (tentativa + 1 == TENTATIVAS) mudou_sempre(de_ + '/' + base);
                pausa(tentativa);
            }
        }
    }

    // The link replaced by a copy of what it leads to (a log cut at its last whole record).
    void desligar(const Ligado& l) {
        const QString novo = l.caminho + QStringLiteral(".copiando");
        if (l.manter >= 0)
            copiar_log(l.caminho, novo, l.manter);
        else
            copiar_arquivo(l.caminho, novo);
        if (!QFile::remove(l.caminho)) falhar("trocar", l.caminho, QStringLiteral("remoção"));
        if (!QFile::rename(novo, l.caminho)) falhar("trocar", l.caminho, QStringLiteral("nome"));
    }

    [[noreturn]] static void mudou_sempre(const QString& caminho) {
        throw std::runtime_error(caminho.toStdString() +
                                 " mudou durante cada tentativa de copiá-lo; a cópia será feita "
                                 "de novo mais tarde");
    }

    QString de_, para_;
    std::vector<Ligado> ligados_;
    std::map<QString, Tabela> tabelas_;
};

}  // namespace

std::map<QString, Tabela> copiar_retrato(const QString& origem, const QString& destino,
                                         const std::function<void()>& retratado) {
    return Retrato(origem, destino).tirar(retratado);
}

}  // namespace torvelina
