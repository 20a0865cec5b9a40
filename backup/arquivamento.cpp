/*
 * Packs a folder tree into a flat stream of bytes and unpacks it again. Writing takes two passes:
 * a plan walks the tree and fixes each size, so the total is known before the first byte, and then
 * the files are streamed against that plan. Reading checks each entry before passing it to
 * callbacks, which may write to disk or merely count. Both directions apply the same path rules,
 * while duplicates and missing parent folders are looked for by the reader alone.
 */
#include "backup/arquivamento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <memory>

#include "core/espaco_livre.h"

// Our own archive, not tar through libarchive: that would be a new dependency on three systems
// and a parser of many variants (links, devices, sparse files, extended headers) only to refuse
// them; this one knows folders and regular files and nothing else.

namespace torvelina {

namespace {

// These values are written to the stream as they are, so renumbering them would make existing
// archives unreadable.
enum Tipo : quint8 { FIM = 0, PASTA = 1, ARQUIVO = 2 };

constexpr qsizetype MAXIMO_CAMINHO = 1024;  // bytes of UTF-8
constexpr qsizetype MAXIMO_NOME = 255;
// The reader keeps the key of each path in memory, so this also bounds what an archive can make it
// hold.
constexpr qint64 MAXIMO_ENTRADAS = 1'000'000;
constexpr qint64 PEDACO = 64 * 1024;

// A name a system of ours cannot hold, or holds as another name: what Windows refuses or changes
// (reserved characters, a final dot or space, device names), which macOS and Linux all accept.
bool nome_reservado(const QString& nome) {
    // The slash is not in the list because the caller has already split the path on it.
    for (const QChar c : nome)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\:<>\"|?*").contains(c))
            return true;
    if (nome.endsWith(u'.') || nome.endsWith(u' ')) return true;
    // Only what precedes the first dot counts: "con.tar.gz" gives "CON" and is refused,
    // "console.txt" gives "CONSOLE" and passes.
    const QString base = nome.section(u'.', 0, 0).toUpper();
    static const QSet<QString> dispositivos = {"CON", "PRN", "AUX", "NUL"};
    if (dispositivos.contains(base)) return true;
    // The size is tested first so that base[3] exists. COM1 to COM9 and LPT1 to LPT9 are refused;
    // "COM0" and "COM10" pass.
    return base.size() == 4 && (base.startsWith("COM") || base.startsWith("LPT")) &&
           base[3] >= u'1' && base[3] <= u'9';
}

// How Windows and macOS compare names: two paths with the same key are one file there.
QString chave(const QString& caminho) {
    return caminho.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// "a/b/c" gives "a/b"; "a" gives an empty string, which the reader takes as the top level, needing
// no folder entry.
QString pai(const QString& caminho) {
    const qsizetype barra = caminho.lastIndexOf(u'/');
    return barra < 0 ? QString() : caminho.left(barra);
}

// Lowest byte first whatever the machine: 300 in two bytes is 2C 01 in hex. `numero` in the reader
// is the inverse.
void acrescentar(QByteArray& bytes, quint64 valor, int tamanho) {
    for (int i = 0; i < tamanho; ++i) bytes.append(static_cast<char>((valor >> (8 * i)) & 0xff));
}

// Type, path length, path and, for files alone, the size. A change here must be matched in
// `tamanho_arquivamento` and `ler_arquivamento`.
QByteArray cabecalho_entrada(const EntradaArquivamento& e) {
    const QByteArray caminho = e.caminho.toUtf8();
    QByteArray bytes;
    bytes.append(static_cast<char>(e.pasta ? PASTA : ARQUIVO));
    acrescentar(bytes, static_cast<quint64>(caminho.size()), 2);
    bytes.append(caminho);
    if (!e.pasta) acrescentar(bytes, static_cast<quint64>(e.tamanho), 8);
    return bytes;
}

void planejar(const QDir& raiz, const QString& pasta, std::vector<EntradaArquivamento>& entradas) {
    const QDir dir(pasta);
    // A folder that has vanished would list as empty, and its content would be missing from the
    // archive without a word.
    if (!dir.exists())
        throw std::runtime_error("não foi possível ler a pasta " + pasta.toStdString());
    const QFileInfoList itens = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : itens) {
        // The link test is needed besides the others because isDir and isFile answer for a link's
        // target; following links could leave the tree or go round in circles.
        if (item.isSymLink() || !(item.isDir() || item.isFile())) continue;
        const QString caminho = raiz.relativeFilePath(item.absoluteFilePath());
        // One bad name stops the whole plan: skipping it would give a copy that lacks a file.
        if (const auto motivo = caminho_invalido(caminho))
            throw std::runtime_error("não foi possível guardar " +
                                     item.absoluteFilePath().toStdString() +
                                     " na cópia: " + motivo->toStdString());
        // Pushed before the recursion, since the reader demands a folder before its content. The
        // size noted here is the one the file must still have when it is written.
        entradas.push_back({caminho, item.isDir(), item.isDir() ? 0 : item.size()});
        if (item.isDir()) planejar(raiz, item.absoluteFilePath(), entradas);
    }
}

[[noreturn]] void invalido(const QString& motivo) {
    throw ArquivamentoInvalido(motivo.toStdString());
}

}  // namespace

std::optional<QString> caminho_invalido(const QString& caminho) {
    if (caminho.isEmpty()) return QStringLiteral("um caminho vazio");
    if (caminho.startsWith(u'/')) return QStringLiteral("um caminho absoluto (“%1”)").arg(caminho);
    // Limits are in UTF-8 bytes, not characters: a name of 200 "ã" takes 400 bytes and is refused
    // below.
    if (caminho.toUtf8().size() > MAXIMO_CAMINHO)
        return QStringLiteral("um caminho longo demais (“%1”)").arg(caminho.left(80));
    // The split keeps empty parts, so "a//b" and "a/" are both refused for an empty name.
    for (const QString& nome : caminho.split(u'/')) {
        if (nome.isEmpty()) return QStringLiteral("um nome vazio (“%1”)").arg(caminho);
        // Comes before `nome_reservado`, which would refuse these too, for their final dot, but
        // with a misleading reason.
        if (nome == u"." || nome == u"..")
            return QStringLiteral("um caminho que sai da pasta da cópia (“%1”)").arg(caminho);
        if (nome.toUtf8().size() > MAXIMO_NOME)
            return QStringLiteral("um nome longo demais (“%1”)").arg(nome.left(80));
        if (nome_reservado(nome))
            return QStringLiteral("um nome que o Windows não aceita (“%1”)").arg(caminho);
    }
    return std::nullopt;
}

std::vector<EntradaArquivamento> planejar_arquivamento(const QString& raiz) {
    std::vector<EntradaArquivamento> entradas;
    planejar(QDir(raiz), raiz, entradas);
    return entradas;
}

// Must agree to the byte with what is written. Folder "a" (4) and file "a/b" of 10 bytes (1 + 2 +
// 3 + 8 + 10 = 24) with the end mark take 29.
qint64 tamanho_arquivamento(const std::vector<EntradaArquivamento>& entradas) {
    qint64 total = 1;  // the end mark
    for (const auto& e : entradas)
        total += 1 + 2 + e.caminho.toUtf8().size() + (e.pasta ? 0 : 8 + e.tamanho);
    return total;
}

void escrever_arquivamento(const QString& raiz, const std::vector<EntradaArquivamento>& entradas,
                           const std::function<void(QByteArrayView)>& escrever) {
    const QDir dir(raiz);
    QByteArray pedaco(PEDACO, Qt::Uninitialized);
    for (const auto& e : entradas) {
        escrever(cabecalho_entrada(e));
        if (e.pasta) continue;
        QFile f(dir.filePath(e.caminho));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("não foi possível ler " + f.fileName().toStdString() + ": " +
                                     f.errorString().toStdString());
        // The size has already gone out in the entry's header, so a file that changed cannot be
        // corrected, only refused.
        qint64 falta = e.tamanho;
        while (falta > 0) {
            const qint64 lidos = f.read(pedaco.data(), std::min(falta, PEDACO));
            if (lidos < 0)
                throw std::runtime_error("não foi possível ler " + f.fileName().toStdString() +
                                         ": " + f.errorString().toStdString());
            if (lidos == 0) break;
            escrever(QByteArrayView(pedaco.constData(), lidos));
            falta -= lidos;
        }
        // One byte more is asked for to notice growth: a file planned at 100 bytes and now at 120
        // leaves `falta` at 0, but this read returns 1.
        char mais;
        if (falta != 0 || f.read(&mais, 1) != 0)
            throw std::runtime_error("o arquivo " + f.fileName().toStdString() +
                                     " mudou enquanto era guardado na cópia");
    }
    escrever(QByteArray(1, static_cast<char>(FIM)));
}

// Entries are delivered as they are checked, so an error can come after earlier ones have reached
// `destino`; the caller must be able to discard them.
void ler_arquivamento(const std::function<qint64(char*, qint64)>& ler,
                      const DestinoArquivamento& destino) {
    const auto ler_exato = [&](char* buffer, qint64 n) {
        if (ler(buffer, n) != n) invalido(QStringLiteral("o conteúdo termina antes do fim"));
    };
    const auto numero = [&](int tamanho) {
        unsigned char bytes[8];
        ler_exato(reinterpret_cast<char*>(bytes), tamanho);
        quint64 valor = 0;
        for (int i = tamanho - 1; i >= 0; --i) valor = (valor << 8) | bytes[i];
        return valor;
    };
    QSet<QString> vistos, pastas;
    QByteArray pedaco(PEDACO, Qt::Uninitialized);
    for (qint64 entradas = 0;; ++entradas) {
        const auto tipo = static_cast<quint8>(numero(1));
        if (tipo == FIM) return;
        if (tipo != PASTA && tipo != ARQUIVO)
            invalido(QStringLiteral("uma entrada de tipo desconhecido (%1)").arg(tipo));
        // Tested after the end mark, so an archive of exactly a million entries is accepted.
        if (entradas >= MAXIMO_ENTRADAS) invalido(QStringLiteral("entradas demais"));
        const auto tamanho_caminho = static_cast<qsizetype>(numero(2));
        if (tamanho_caminho > MAXIMO_CAMINHO) invalido(QStringLiteral("um caminho longo demais"));
        QByteArray bytes(tamanho_caminho, Qt::Uninitialized);
        ler_exato(bytes.data(), tamanho_caminho);
        const QString caminho = QString::fromUtf8(bytes);
        // Decoding replaces malformed bytes with a substitute character, so encoding again gives
        // different bytes when the path was not valid UTF-8.
        if (caminho.toUtf8() != bytes)
            invalido(QStringLiteral("um caminho que não é texto UTF-8 (“%1”)").arg(caminho));
        if (const auto motivo = caminho_invalido(caminho)) invalido(*motivo);
        const QString c = chave(caminho);
        if (vistos.contains(c)) invalido(QStringLiteral("o caminho “%1” duas vezes").arg(caminho));
        // Taken from the key because `pastas` holds keys. A file given as "a" is not in that set,
        // so "a/b" after it is refused.
        const QString de = pai(c);
        if (!de.isEmpty() && !pastas.contains(de))
            invalido(QStringLiteral("“%1” fora de uma pasta da cópia").arg(caminho));
        vistos.insert(c);
        if (tipo == PASTA) {
            pastas.insert(c);
            destino.pasta(caminho);
            continue;
        }
        const quint64 tamanho = numero(8);
        // Checked before the cast to a signed type: a value with its top bit set would become
        // negative and the loop would read nothing.
        if (tamanho > quint64(1) << 52) invalido(QStringLiteral("um arquivo grande demais"));
        // Called for an empty file too, with no `dados` after it, so that the file still gets
        // made.
        destino.arquivo(caminho, static_cast<qint64>(tamanho));
        for (qint64 falta = static_cast<qint64>(tamanho); falta > 0;) {
            const qint64 n = std::min(falta, PEDACO);
            ler_exato(pedaco.data(), n);
            destino.dados(QByteArrayView(pedaco.constData(), n));
            falta -= n;
        }
    }
}

DestinoArquivamento extrair_em(const QString& pasta) {
    struct Estado {
        QDir raiz;
        std::unique_ptr<QFile> atual;
    };
    // Shared because the callbacks outlive this function and may be copied; each copy then works
    // on the same current file.
    auto estado = std::make_shared<Estado>(Estado{QDir(pasta), nullptr});
    DestinoArquivamento d;
    d.pasta = [estado](const QString& caminho) {
        // Makes one level and fails if the folder exists, which is enough because the reader gives
        // parents first and no path twice.
        if (!estado->raiz.mkdir(caminho))
            throw std::runtime_error("não foi possível criar a pasta " +
                                     estado->raiz.filePath(caminho).toStdString());
    };
    d.arquivo = [estado](const QString& caminho, qint64) {
        // Replacing the pointer closes the previous file, so one is open at a time; the last
        // closes when the last copy of the callbacks is gone.
        estado->atual = std::make_unique<QFile>(estado->raiz.filePath(caminho));
        // Made new: an existing name, or a link planted under it, is never written through.
        if (!estado->atual->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            throw std::runtime_error("não foi possível criar " +
                                     estado->atual->fileName().toStdString() + ": " +
                                     estado->atual->errorString().toStdString());
    };
    d.dados = [estado](QByteArrayView bytes) {
        // Null until `arquivo` has been called, so `dados` must not come before it.
        QFile& f = *estado->atual;
        if (f.write(bytes.data(), bytes.size()) != bytes.size())
            throw std::runtime_error("não foi possível gravar " + f.fileName().toStdString() +
                                     ": " + motivo_falha_gravacao(f, bytes.size()).toStdString());
    };
    return d;
}

}  // namespace torvelina
