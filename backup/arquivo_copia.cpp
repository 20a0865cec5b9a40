/*
 * Turns a copy's folder into one encrypted file and back. Writing streams a small record and then
 * the archive through the cipher into a partial file, which gets its final name after it has been
 * read back and checked. Opening takes the key from the header and the code and reads just the
 * record; extraction starts over from the first byte with that same key. The order record, then
 * archive, is shared by each writer and reader here.
 */
#include "backup/arquivo_copia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "backup/arquivamento.h"
#include "backup/arvore_arquivos.h"
#include "backup/disco.h"
#include "backup/esquecer_cache.h"
#include "core/espaco_livre.h"

namespace torvelina {

namespace {

// The content starts with the copy's record (its size in 4 bytes, then JSON); its archive
// follows.
constexpr qint64 MAXIMO_REGISTRO = 16 * 1024;

std::string texto(const QString& s) {
    return s.toStdString();
}

// The date is left out because the header carries it. A JSON of 40 bytes is preceded by 28 00 00
// 00 in hex, 44 bytes in all.
QByteArray registro(const InfoArquivoCopia& info) {
    nlohmann::ordered_json j;
    j["versao"] = texto(info.versao);
    j["bytes"] = info.bytes;
    j["arquivos"] = info.arquivos;
    const QByteArray json = QByteArray::fromStdString(j.dump());
    QByteArray r;
    for (int i = 0; i < 4; ++i) r.append(static_cast<char>((json.size() >> (8 * i)) & 0xff));
    return r + json;
}

[[noreturn]] void registro_danificado() {
    throw ArquivoCopiaDanificado("o arquivo de cópia está danificado ou foi alterado (registro)");
}

// The record read from the start of the content; `info.feita` comes from the header.
void ler_registro(const LerBytes& ler, InfoArquivoCopia& info) {
    unsigned char n[4];
    if (ler(reinterpret_cast<char*>(n), 4) != 4) registro_danificado();
    // The last byte is widened before its shift: as an int, a value of 0x80 or more would make the
    // size negative and slip under the limit below.
    const qint64 tamanho = n[0] | (n[1] << 8) | (n[2] << 16) | (qint64(n[3]) << 24);
    // Tested before the buffer is made, as a damaged size could ask for up to 4 GB.
    if (tamanho > MAXIMO_REGISTRO) registro_danificado();
    QByteArray json(tamanho, Qt::Uninitialized);
    if (ler(json.data(), tamanho) != tamanho) registro_danificado();
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the same error as a missing field.
    const auto j = nlohmann::ordered_json::parse(json.constData(), json.constData() + json.size(),
                                                 nullptr, false);
    // Each `contains` must come before its lookup, since looking up a missing key in a const
    // object is undefined. The caps keep the later conversions to signed numbers in range; extra
    // fields are ignored.
    if (!j.is_object() || !j.contains("versao") || !j["versao"].is_string() ||
        !j.contains("bytes") || !j["bytes"].is_number_unsigned() || !j.contains("arquivos") ||
        !j["arquivos"].is_number_unsigned() || j["bytes"].get<quint64>() > (quint64(1) << 52) ||
        j["arquivos"].get<quint64>() > (quint64(1) << 52))
        registro_danificado();
    info.versao = QString::fromStdString(j["versao"].get<std::string>());
    info.bytes = j["bytes"].get<qint64>();
    info.arquivos = j["arquivos"].get<qint64>();
}

// A file open for reading, read through `LerBytes`.
class Leitura {
  public:
    explicit Leitura(const QString& arquivo) : f_(arquivo) {
        if (!f_.open(QIODevice::ReadOnly))
            throw std::runtime_error("não foi possível ler " + texto(arquivo) + ": " +
                                     texto(f_.errorString()));
    }
    qint64 tamanho() const { return f_.size(); }
    LerBytes ler() {
        // Holds `this`, so the Leitura must outlive it. Functions from separate `ler()` calls
        // share one file position, which is how the decipherer goes on where the header ended.
        return [this](char* buffer, qint64 n) {
            qint64 lidos = 0;
            // A single read may give less than asked, so it repeats until full; a short result
            // then means the end of the file, as the archive reader requires.
            while (lidos < n) {
                const qint64 k = f_.read(buffer + lidos, n - lidos);
                if (k < 0)
                    throw std::runtime_error("não foi possível ler " + texto(f_.fileName()) + ": " +
                                             texto(f_.errorString()));
                if (k == 0) break;
                lidos += k;
            }
            return lidos;
        };
    }

  private:
    QFile f_;
};

// Reads the file just written back from the disk with its file key: the same header, every
// message authentic, a record and an archive the reader accepts. The key is new and known to this
// writing alone, so authentic messages in their order are the very ones written: no second
// checksum of the content is needed.
void conferir_gravado(const QString& parcial, const QByteArray& cabecalho,
                      const ChaveArquivo& chave) {
    try {
        Leitura leitura(parcial);
        const CabecalhoCopia c = ler_cabecalho_cifrado(leitura.ler(), leitura.tamanho());
        if (c.bytes != cabecalho) throw ArquivoCopiaDanificado("o cabeçalho não é o gravado");
        DecifradorCopia decifrador(leitura.ler(), c, chave);
        const LerBytes claro = [&](char* buffer, qint64 n) { return decifrador.ler(buffer, n); };
        InfoArquivoCopia info;
        ler_registro(claro, info);
        // The content is thrown away, but the whole archive is decrypted and its rules applied. A
        // tree that was planned can still fail here: "A.txt" beside "a.txt" is one path twice to
        // the reader.
        ler_arquivamento(
            claro, {[](const QString&) {}, [](const QString&, qint64) {}, [](QByteArrayView) {}});
        decifrador.conferir_fim();
    } catch (const std::runtime_error& e) {
        // Read errors are turned into this type too, so the caller sees one kind of failure for
        // the whole check.
        throw CopiaGravadaNaoConfere("a cópia gravada em " + texto(parcial) +
                                     " não confere ao ser lida de volta do disco: " + e.what());
    }
}

}  // namespace

qint64 gravar_arquivo_copia(const Copia& copia, const QString& arquivo, const ChaveCopias& chave,
                            const std::function<void(qint64)>& gravados) {
    // Planned before anything is created, because the cipher is given the content's full length
    // when it is built.
    const std::vector<EntradaArquivamento> entradas = planejar_arquivamento(copia.pasta);
    InfoArquivoCopia info{copia.feita, copia.versao, 0, 0, 0};
    for (const auto& e : entradas)
        if (!e.pasta) {
            // Files count, folders do not; `extrair` counts the same way and compares.
            info.bytes += e.tamanho;
            ++info.arquivos;
        }
    const QByteArray inicio = registro(info);
    const qint64 conteudo = inicio.size() + tamanho_arquivamento(entradas);

    const QFileInfo destino(arquivo);
    const QString pasta = destino.absolutePath();
    // In the same folder as the final name, so the rename stays within one file system.
    const QString parcial = QDir(pasta).filePath(PREFIXO_PARCIAL + destino.fileName());
    // A link whose target is missing does not count as existing, hence the second test.
    if (destino.exists() || destino.isSymLink())
        throw std::runtime_error("não foi possível gravar " + texto(arquivo) + ": ele já existe");
    // A partial file left by an interrupted run would make the NewOnly opening below fail.
    QFile::remove(parcial);
    try {
        // Declared inside the try so that it is closed before the handler removes the partial
        // file, which Windows would refuse while it is open.
        QFile f(parcial);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            throw std::runtime_error("não foi possível gravar em " + texto(pasta) + ": " +
                                     texto(f.errorString()));
        CifradorCopia cifrador(
            [&](QByteArrayView b) {
                if (f.write(b.data(), b.size()) != b.size())
                    throw std::runtime_error("não foi possível gravar em " + texto(pasta) + ": " +
                                             texto(motivo_falha_gravacao(f, b.size())));
                // Counts encrypted bytes in the partial file, not bytes of the copy's content.
                if (gravados) gravados(f.pos());
            },
            chave, copia.feita, conteudo);
        const auto claro = [&](QByteArrayView b) { cifrador.escrever(b); };
        claro(inicio);
        escrever_arquivamento(copia.pasta, entradas, claro);
        cifrador.terminar();
        // The order matters: the data is forced to the disk before the cache is dropped, since
        // pages not yet written cannot be dropped, and the check after them is meant to read the
        // disk rather than memory.
        f.close();
        forcar_ao_disco(parcial);
        esquecer_cache(parcial);
        // Checked before its rename, not after: a file that fails its check is never listed.
        conferir_gravado(parcial, cifrador.cabecalho(), cifrador.chave_arquivo());
        // Fails when the name exists, so a file that appeared there since the first test is not
        // overwritten.
        if (!QDir().rename(parcial, arquivo))
            throw std::runtime_error("não foi possível dar o nome " + texto(arquivo) +
                                     " à cópia gravada");
    } catch (...) {
        QFile::remove(parcial);
        throw;
    }
    // The new name lives in the folder's own entry, which forcing the file did not cover. By now
    // there is no partial file to remove, so this stays outside the try.
    forcar_pasta_ao_disco(pasta);
    return QFileInfo(arquivo).size();
}

CabecalhoCopia ler_cabecalho_copia(const QString& arquivo) {
    Leitura leitura(arquivo);
    return ler_cabecalho_cifrado(leitura.ler(), leitura.tamanho());
}

ArquivoCopiaAberto::ArquivoCopiaAberto(const QString& arquivo, const QString& codigo)
    : arquivo_(arquivo), chave_(std::make_unique<ChaveArquivo>()) {
    // Local to the constructor: the file is closed once the record is read, and `extrair` opens it
    // again. The key is kept, so the slow derivation happens once.
    Leitura leitura(arquivo);
    cabecalho_ = ler_cabecalho_cifrado(leitura.ler(), leitura.tamanho());
    abrir_chave_arquivo(cabecalho_, codigo, *chave_);
    DecifradorCopia decifrador(leitura.ler(), cabecalho_, *chave_);
    info_.feita = cabecalho_.feita;
    info_.tamanho_arquivo = cabecalho_.tamanho_arquivo;
    ler_registro([&](char* b, qint64 n) { return decifrador.ler(b, n); }, info_);
}

ArquivoCopiaAberto::~ArquivoCopiaAberto() = default;

void ArquivoCopiaAberto::extrair(const QString& destino) const {
    // Outside the try on purpose: when the folder was already there, the handler that removes
    // `destino` must not run.
    if (QFileInfo::exists(destino) || QFileInfo(destino).isSymLink() || !QDir().mkdir(destino))
        throw std::runtime_error("não foi possível criar a pasta " + texto(destino));
    try {
        // Done while the folder is still empty, before any content is written into it.
        so_do_usuario(destino);
        if (!sobraria_espaco(destino, info_.bytes, 0))
            throw std::runtime_error("não há espaço no disco para trazer a cópia: ela precisa de " +
                                     std::to_string(megas_necessarios(info_.bytes, 0)) + " MB");
        Leitura leitura(arquivo_);
        // The file is read again: it must still be the one opened.
        const CabecalhoCopia c = ler_cabecalho_cifrado(leitura.ler(), leitura.tamanho());
        if (c.bytes != cabecalho_.bytes)
            throw ArquivoCopiaDanificado(
                "o arquivo de cópia foi trocado ou alterado depois de aberto");
        DecifradorCopia decifrador(leitura.ler(), c, *chave_);
        const LerBytes claro = [&](char* b, qint64 n) { return decifrador.ler(b, n); };
        // Read to move the stream past the record to the archive; the comparison below uses
        // `info_`.
        InfoArquivoCopia lido;
        ler_registro(claro, lido);
        InfoArquivoCopia contado;
        try {
            const DestinoArquivamento disco = extrair_em(destino);
            // Only `arquivo` is wrapped, to count. Both objects end with this block, which closes
            // the last extracted file before the tree is forced to the disk.
            DestinoArquivamento contando = disco;
            contando.arquivo = [&](const QString& caminho, qint64 tamanho) {
                ++contado.arquivos;
                contado.bytes += tamanho;
                disco.arquivo(caminho, tamanho);
            };
            ler_arquivamento(claro, contando);
        } catch (const ArquivamentoInvalido& e) {
            throw ArquivoCopiaDanificado(
                std::string("o arquivo de cópia está danificado ou foi alterado (") + e.what() +
                ")");
        }
        decifrador.conferir_fim();
        // A record of 2 files and 10 bytes refuses an archive of 2 files and 9 bytes, even if that
        // archive reads well.
        if (contado.arquivos != info_.arquivos || contado.bytes != info_.bytes)
            registro_danificado();
        forcar_arvore_ao_disco(destino);
    } catch (...) {
        // Made here and holding only what was made here: no link to follow out of it.
        QDir(destino).removeRecursively();
        throw;
    }
}

QStringList listar_arquivos_copia(const QString& pasta) {
    QStringList nomes = QDir(pasta).entryList({QStringLiteral("*") + EXTENSAO_ARQUIVO_COPIA},
                                              QDir::Files | QDir::Hidden, QDir::Name);
    // A partial file's name is the prefix plus the full final name, so it ends in the extension
    // too and passes the filter above.
    nomes.removeIf([](const QString& n) { return n.startsWith(PREFIXO_PARCIAL); });
    return nomes;
}

void remover_arquivos_parciais(const QString& pasta) {
    const QDir dir(pasta);
    // Matches on the prefix alone, whatever the ending, and does not look at the content.
    for (const QString& nome :
         dir.entryList({PREFIXO_PARCIAL + QStringLiteral("*")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(nome));
}

}  // namespace torvelina
