// Copy files for a place outside the computer: a real copy there and back, the code that opens
// it and the ones that do not, a byte changed anywhere, a file cut short, an archive made to
// escape its folder, and a place that fills up while a file is written.
#include "backup/arquivo_copia.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <map>

#include "armazenamento_teste.h"
#include "backup/codigo_recuperacao.h"
#include "backup/copia_inicio.h"
#include "disco_pequeno.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;

// A quick derivation: the tests open many files; the program's own limits are no other code.
const LimitesDerivacao RAPIDOS{1, 8 << 20};

// The buffer starts uninitialized and is filled in whole 32-bit words, so `n` has to be a multiple
// of four for each byte to be set: 300 * 1024 bytes take 76800 words. Zero gives an empty array.
QByteArray aleatorios(qint64 n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// Every folder and file below `pasta`, by relative path: a file's bytes, "<pasta>" for a folder.
std::map<QString, QByteArray> arvore(const QString& pasta) {
    // QDirIterator promises no order. The map sorts by relative path, so two trees compare equal
    // whatever order the disk lists them in.
    std::map<QString, QByteArray> itens;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Folders get an entry of their own, so an empty folder that went missing makes two trees
        // differ, just as a changed file does.
        itens[QDir(pasta).relativeFilePath(it.filePath())] =
            it.fileInfo().isDir() ? QByteArray("<pasta>") : ler(it.filePath());
    }
    return itens;
}

// A data folder whose storage was copied at a start, the copy with several messages' worth of
// bytes, and a place outside with its recovery code.
struct Cenario {
    // Members are initialized in the order they are declared, and the initializers below use
    // `raiz`, then `codigo`, so these must stay above what they feed. Being first, `raiz` is also
    // destroyed last, and it takes the whole scenario off the disk.
    QTemporaryDir raiz;
    QString pasta = raiz.filePath("dados");
    QString lugar = raiz.filePath("pen drive");
    QString codigo = novo_codigo_recuperacao();
    ChaveCopias chave = criar_chave_copias(codigo, RAPIDOS);
    Copia copia;
    // Only a path at this point: the file appears when a test calls `gravar_arquivo_copia`. The
    // name carries the same time the constructor gives the copy, 2 March 2026 at 8:00.
    QString arquivo =
        QDir(lugar).filePath(QStringLiteral("2026-03-02_08-00-00") + EXTENSAO_ARQUIVO_COPIA);

    // `grande` sizes one random file. The default makes the copy file span more than three
    // encrypted messages, which the cutting test asserts; tests that don't depend on size pass 0.
    explicit Cenario(qint64 grande = 300 * 1024) {
        const QString navegador = QDir(pasta).filePath("navegador");
        teste::armazenamento_falso(navegador, "segunda");
        escrever(navegador + "/IndexedDB/file__0.indexeddb.leveldb/000005.ldb", aleatorios(grande));
        // An empty file, an empty folder and a name outside ASCII are the entries a copy could
        // lose or mangle without touching the ordinary ones.
        escrever(navegador + "/Session Storage/vazio", {});
        QDir().mkpath(navegador + "/File System/000/t");
        escrever(navegador + "/Local Storage/leveldb/não é ASCII ção.log", "acentos");
        // The storage has to be complete before this call, since this is what copies it; anything
        // written to `navegador` later would not be in `copia`.
        copia = *copiar_no_inicio(pasta, navegador, QDateTime(QDate(2026, 3, 2), QTime(8, 0)),
                                  "1.4.2", 0)
                     .copia;
        QDir().mkpath(lugar);
    }
    // A path where nothing exists until an extraction succeeds, so tests can take its absence as
    // proof that a refusal left nothing behind.
    QString destino(const QString& nome = "trazida") const { return raiz.filePath(nome); }
};

TEST(ArquivoCopia, UmaCopiaRealVaiEVoltaInteiraComSeuCodigo) {
    Cenario c;
    const qint64 tamanho = gravar_arquivo_copia(c.copia, c.arquivo, c.chave);
    EXPECT_EQ(listar_arquivos_copia(c.lugar), QStringList{QFileInfo(c.arquivo).fileName()});
    // Hidden entries are counted too, so a leftover temporary file next to the copy would make
    // this two.
    EXPECT_EQ(
        QDir(c.lugar).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(QFileInfo(c.arquivo).size(), tamanho);
    const QByteArray bytes = ler(c.arquivo);
    // Both texts are in the source, one in the local storage log and one as the version given to
    // the copy. Finding either in the file would mean that content or record was written
    // unencrypted.
    EXPECT_FALSE(bytes.contains("local segunda"));
    EXPECT_FALSE(bytes.contains("1.4.2"));

    // Without the code: when, how large, and for which key.
    const CabecalhoCopia cabecalho = ler_cabecalho_copia(c.arquivo);
    // This header was read from the path alone, so these values have to be legible before any code
    // is typed.
    EXPECT_EQ(cabecalho.feita, c.copia.feita);
    EXPECT_EQ(cabecalho.tamanho_arquivo, tamanho);
    EXPECT_EQ(cabecalho.chave_publica, c.chave.publica);

    // Typed as a person may type it.
    const ArquivoCopiaAberto a(c.arquivo, QString(c.codigo).replace(u'-', u' '));
    EXPECT_EQ(a.info().feita, c.copia.feita);
    EXPECT_EQ(a.info().versao, "1.4.2");
    // Every file of the copy's folder: its storage's, its record and the sums of its files.
    const qint64 registro = QFileInfo(c.copia.pasta + "/copia.json").size() +
                            QFileInfo(c.copia.pasta + "/somas.json").size();
    // `c.copia.tamanho` and `c.copia.arquivos` count the storage alone, while the copy file also
    // carries `copia.json` and `somas.json`: hence their sizes added here and the 2 added to the
    // file count.
    EXPECT_EQ(a.info().bytes, c.copia.tamanho + registro);
    EXPECT_EQ(a.info().arquivos, c.copia.arquivos + 2);
    EXPECT_EQ(a.info().tamanho_arquivo, tamanho);

    a.extrair(c.destino());
    EXPECT_EQ(arvore(c.destino()), arvore(c.copia.pasta));
    // The comparison above would still pass if the empty folder were missing from both trees; this
    // makes sure it is really there.
    EXPECT_EQ(arvore(c.destino()).count("navegador/File System/000/t"), 1u);
#ifdef Q_OS_UNIX
    // Qt's permission flags are hexadecimal digits: 0x0070 covers the group and 0x0007 everyone
    // else. The extracted folder must grant neither of them anything.
    EXPECT_EQ(QFileInfo(c.destino()).permissions() & 0x0077, 0);
#endif
    // What came back is a copy as the program keeps them.
    const std::optional<Copia> trazida = ler_copia(c.destino());
    // ASSERT ends the test here when the folder is not a readable copy, as the lines below
    // dereference the optional.
    ASSERT_TRUE(trazida);
    EXPECT_EQ(trazida->feita, c.copia.feita);
    EXPECT_EQ(trazida->tamanho, c.copia.tamanho);

    // Never over an existing file or folder.
    EXPECT_THROW(gravar_arquivo_copia(c.copia, c.arquivo, c.chave), std::runtime_error);
    // Throwing is not enough: the file already there must keep its bytes, and likewise the folder
    // below after the second extraction is refused.
    EXPECT_EQ(ler(c.arquivo), bytes);
    EXPECT_THROW(a.extrair(c.destino()), std::runtime_error);
    EXPECT_EQ(arvore(c.destino()), arvore(c.copia.pasta));
}

// Opens `arquivo` with `codigo` and extracts it into `destino`: what a restore does.
void trazer(const QString& arquivo, const QString& codigo, const QString& destino) {
    // Opening and extracting are one expression, so an error from either step reaches the caller
    // the same way, and a failed opening never gets to `destino`.
    ArquivoCopiaAberto(arquivo, codigo).extrair(destino);
}

TEST(ArquivoCopia, OutroCodigoNaoAbreECodigoMalDigitadoEDitoAssim) {
    Cenario c;
    gravar_arquivo_copia(c.copia, c.arquivo, c.chave);
    QString mal = QString(c.codigo).remove(u'-');
    // Swapping in '4' when the character is already '3', and '3' otherwise, guarantees a real
    // change. With the hyphens removed, index 9 falls in the second group, the one the message
    // must name.
    mal[9] = mal[9] == u'3' ? u'4' : u'3';
    try {
        trazer(c.arquivo, mal, c.destino());
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "mal digitado e aceito";
    } catch (const CodigoDigitadoErrado& e) {
        EXPECT_STREQ(e.what(), "código digitado errado: confira o 2º grupo");
    }
    try {
        // A newly generated code is well formed, so it gets past the typing check and must fail
        // for the other reason: it belongs to another copy.
        trazer(c.arquivo, novo_codigo_recuperacao(), c.destino());
        ADD_FAILURE() << "outro código abriu a cópia";
    } catch (const CodigoNaoAbreCopia& e) {
        EXPECT_STREQ(e.what(),
                     "esse código não abre esta cópia: ela foi gravada com outro código de "
                     "recuperação");
    }
    EXPECT_FALSE(QFileInfo::exists(c.destino()));
}

TEST(ArquivoCopia, UmByteTrocadoEmQualquerLugarERecusadoSemDeixarNada) {
    Cenario c;
    const qint64 tamanho = gravar_arquivo_copia(c.copia, c.arquivo, c.chave);
    const QByteArray original = ler(c.arquivo);
    enum Erro { NaoE, Danificado };
    // Offsets into the file. The header takes 232 bytes: 200 of fields, then a 32-byte checksum
    // over them. Positions 8 to 193 are therefore caught by the checksum, 220 is in the checksum
    // itself, and from 240 on the encrypted messages are hit. Only a changed format mark makes the
    // file something other than a copy.
    const struct {
        const char* onde;
        qint64 posicao;
        Erro erro;
    } casos[] = {
        {"marca do formato", 0, NaoE},
        {"número do formato", 8, Danificado},
        {"tamanho do cabeçalho", 12, Danificado},
        {"limites da derivação", 20, Danificado},
        {"sal", 40, Danificado},
        {"chave pública", 60, Danificado},
        {"chave do arquivo", 100, Danificado},
        {"início do fluxo", 170, Danificado},
        {"data", 186, Danificado},
        {"tamanho do conteúdo", 193, Danificado},
        {"soma do cabeçalho", 220, Danificado},
        {"primeira mensagem", 240, Danificado},
        {"meio", tamanho / 2, Danificado},
        {"última mensagem", tamanho - 100, Danificado},
        {"último byte", tamanho - 1, Danificado},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.onde);
        QByteArray alterado = original;
        // Flipping the lowest bit always yields a different byte, for example 0x41 becomes 0x40,
        // whatever random value stood there.
        alterado[caso.posicao] = static_cast<char>(alterado[caso.posicao] ^ 0x01);
        const QString arquivo = c.raiz.filePath("alterado");
        QFile::remove(arquivo);
        escrever(arquivo, alterado);
        // EXPECT_THROW needs the exception type at compile time, so the table holds an enum and
        // the branch picks the type.
        if (caso.erro == NaoE)
            EXPECT_THROW(trazer(arquivo, c.codigo, c.destino()), NaoEArquivoCopia);
        else
            EXPECT_THROW(trazer(arquivo, c.codigo, c.destino()), ArquivoCopiaDanificado);
        // This matters most for the last positions: damage near the end of the file must still
        // leave no folder, even though everything before it is intact.
        EXPECT_FALSE(QFileInfo::exists(c.destino()));
    }
}

TEST(ArquivoCopia, ArquivoCortadoEIncompletoEComBytesAMaisDanificado) {
    Cenario c;
    const qint64 tamanho = gravar_arquivo_copia(c.copia, c.arquivo, c.chave);
    const QByteArray original = ler(c.arquivo);
    // A full message on disk takes 17 bytes more than the block it encrypts, so cuts can be placed
    // exactly on a message's edge or just past it.
    const qint64 mensagem = BLOCO_CIFRADO + 17;
    // Keeps the cuts below meaningful: the furthest one counted from the front, one byte into the
    // third message, must fall before the end of the file.
    ASSERT_GT(tamanho, 232 + 3 * mensagem);
    // The cuts fall before and inside the format mark, inside the header, right after it, inside
    // the first message, exactly after the first message, one byte into the third, and one byte
    // before the end. A cut on a message's edge leaves only whole messages, so it has to be
    // noticed by what is absent.
    for (const qint64 fica : {qint64(0), qint64(5), qint64(100), qint64(232), qint64(232 + 50),
                              232 + mensagem, 232 + 2 * mensagem + 1, tamanho - 1}) {
        SCOPED_TRACE(fica);
        const QString arquivo = c.raiz.filePath("cortado");
        QFile::remove(arquivo);
        escrever(arquivo, original.left(fica));
        // The header is complete from 232 bytes on, yet reading it must still report the cut, so a
        // short file is recognized without the code.
        EXPECT_THROW(ler_cabecalho_copia(arquivo), ArquivoCopiaIncompleto);
        EXPECT_THROW(trazer(arquivo, c.codigo, c.destino()), ArquivoCopiaIncompleto);
        EXPECT_FALSE(QFileInfo::exists(c.destino()));
    }
    const QString longo = c.raiz.filePath("longo");
    // One byte too many is damage, not a cut: every byte that was written is still there.
    escrever(longo, original + '\0');
    EXPECT_THROW(trazer(longo, c.codigo, c.destino()), ArquivoCopiaDanificado);
    const QString outro = c.raiz.filePath("outro.pdf");
    // These 30 bytes are fewer than a header, but the answer must be that it is no copy at all, so
    // a wrong mark counts before a short length.
    escrever(outro, "%PDF-1.7 um documento qualquer");
    EXPECT_THROW(ler_cabecalho_copia(outro), NaoEArquivoCopia);
}

// The archive inside a copy file, written by hand: what a hostile or broken writer may put there.
struct Arquivamento {
    QByteArray bytes;
    // One entry's head: a type byte, the path's length in two bytes with the low one first, then
    // the path. `pasta("navegador")` gives 1, 9, 0 and the nine letters. The path goes in
    // unchecked, which is what lets the tests write forbidden ones; its length must fit in 16
    // bits.
    Arquivamento& entrada(quint8 tipo, const QByteArray& caminho) {
        bytes.append(static_cast<char>(tipo));
        bytes.append(static_cast<char>(caminho.size() & 0xff));
        bytes.append(static_cast<char>(caminho.size() >> 8));
        bytes.append(caminho);
        return *this;
    }
    Arquivamento& pasta(const QByteArray& caminho) { return entrada(1, caminho); }
    // `tamanho` is the size declared, which may differ from the bytes that follow: the
    // short-content case declares 1 << 20 and supplies five. Any negative value declares the real
    // size.
    Arquivamento& arquivo(const QByteArray& caminho, const QByteArray& conteudo,
                          qint64 tamanho = -1) {
        entrada(2, caminho);
        const quint64 t = tamanho < 0 ? quint64(conteudo.size()) : quint64(tamanho);
        // Eight bytes, lowest first: a size of 5 becomes 5 followed by seven zeros.
        for (int i = 0; i < 8; ++i) bytes.append(static_cast<char>((t >> (8 * i)) & 0xff));
        bytes.append(conteudo);
        return *this;
    }
    // The end mark is a lone zero where the next entry's type would be, so leaving this call out
    // produces an archive that never says it is finished.
    Arquivamento& fim() {
        bytes.append('\0');
        return *this;
    }
};

// A copy file holding `arquivamento` after a valid record, encrypted for `chave` as the program
// writes them.
void gravar_com(const QString& arquivo, const ChaveCopias& chave, const QByteArray& arquivamento) {
    const QByteArray json = R"({"versao":"1.4.2","bytes":5,"arquivos":1})";
    QByteArray conteudo;
    // The record's length goes ahead of it in four bytes, lowest first; this JSON has 41
    // characters, so they are 41, 0, 0, 0.
    for (int i = 0; i < 4; ++i) conteudo.append(static_cast<char>((json.size() >> (8 * i)) & 0xff));
    conteudo += json + arquivamento;
    QFile f(arquivo);
    // In a helper, ASSERT returns from the helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The total size is given before any content, so it must match what `escrever` receives below.
    // The lambda holds `f` by reference, which works because `f` is declared first and outlives
    // the encryptor.
    CifradorCopia cifrador([&](QByteArrayView b) { f.write(b.data(), b.size()); }, chave,
                           QDateTime::currentDateTime(), conteudo.size());
    cifrador.escrever(conteudo);
    cifrador.terminar();
}

TEST(ArquivoCopia, ArquivamentoHostilERecusadoSemNadaForaDaPasta) {
    Cenario c(0);
    // The lambda returns by value although `pasta` returns a reference, so each case starts from
    // its own archive with `navegador` already declared.
    const auto dados = [] { return Arquivamento().pasta("navegador"); };
    // Each case breaks one rule and names part of the message expected for it, so a refusal for
    // another reason fails. The null-byte path passes its length, 13, because otherwise it would
    // end at the null.
    const struct {
        const char* caso;
        QByteArray arquivamento;
        const char* motivo;
    } casos[] = {
        {"sai da pasta", dados().arquivo("../fora", "fora!").fim().bytes, "sai da pasta da cópia"},
        {"sai pelo meio", dados().arquivo("navegador/../../fora", "fora!").fim().bytes,
         "sai da pasta da cópia"},
        {"absoluto", dados().arquivo(c.raiz.filePath("fora").toUtf8(), "fora!").fim().bytes,
         "caminho absoluto"},
        {"barra invertida", dados().arquivo("..\\fora", "fora!").fim().bytes,
         "o Windows não aceita"},
        {"unidade do Windows", dados().arquivo("C:fora", "fora!").fim().bytes,
         "o Windows não aceita"},
        {"nome de dispositivo", dados().arquivo("navegador/NUL.txt", "x").fim().bytes,
         "o Windows não aceita"},
        {"nome vazio", dados().arquivo("navegador//a", "x").fim().bytes, "nome vazio"},
        {"byte nulo", dados().arquivo(QByteArray("navegador/a\0b", 13), "x").fim().bytes,
         "o Windows não aceita"},
        {"não é UTF-8", dados().arquivo("navegador/\xff\xfe", "x").fim().bytes,
         "não é texto UTF-8"},
        {"repetido", dados().arquivo("navegador/a", "1").arquivo("navegador/a", "2").fim().bytes,
         "duas vezes"},
        {"repetido em outra caixa",
         dados().arquivo("navegador/a", "1").arquivo("navegador/A", "2").fim().bytes, "duas vezes"},
        {"pasta repetida como arquivo", dados().arquivo("navegador", "x").fim().bytes,
         "duas vezes"},
        {"arquivo dentro de arquivo",
         dados().arquivo("navegador/a", "1").arquivo("navegador/a/b", "2").fim().bytes,
         "fora de uma pasta da cópia"},
        {"pasta não declarada", dados().arquivo("outra/a", "1").fim().bytes,
         "fora de uma pasta da cópia"},
        {"tipo desconhecido (um link)", dados().entrada(3, "navegador/link").fim().bytes,
         "tipo desconhecido"},
        {"conteúdo curto", dados().arquivo("navegador/a", "12345", 1 << 20).bytes,
         "termina antes do fim"},
        {"sem marca de fim", dados().arquivo("navegador/a", "12345").bytes, "termina antes do fim"},
        {"bytes depois do fim", dados().arquivo("navegador/a", "12345").fim().bytes + "mais",
         "bytes além do fim"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString arquivo = c.raiz.filePath("hostil");
        QFile::remove(arquivo);
        gravar_com(arquivo, c.chave, caso.arquivamento);
        // Outside the `try` on purpose: encryption and record are valid, so opening must succeed
        // and the refusal must come from `extrair`.
        const ArquivoCopiaAberto a(arquivo, c.codigo);
        try {
            a.extrair(c.destino());
            ADD_FAILURE() << "extraído";
        } catch (const ArquivoCopiaDanificado& e) {
            EXPECT_NE(std::string(e.what()).find(caso.motivo), std::string::npos) << e.what();
        }
        EXPECT_FALSE(QFileInfo::exists(c.destino()));
        // `fora` sits beside the destination folder, exactly where "../fora",
        // "navegador/../../fora" and the absolute path would land.
        EXPECT_FALSE(QFileInfo::exists(c.raiz.filePath("fora")));
    }
    // The same writer's sound archive comes back: the refusals above are the archive's own.
    const QString arquivo = c.raiz.filePath("sao");
    // The five bytes and single file match what the record in `gravar_com` declares.
    gravar_com(arquivo, c.chave, dados().arquivo("navegador/a", "12345").fim().bytes);
    ArquivoCopiaAberto(arquivo, c.codigo).extrair(c.destino());
    EXPECT_EQ(ler(c.destino() + "/navegador/a"), "12345");
}

TEST(ArquivoCopia, FormatoMaisNovoNaoEDanoNemCodigoErrado) {
    Cenario c(0);
    gravar_arquivo_copia(c.copia, c.arquivo, c.chave);
    QByteArray bytes = ler(c.arquivo);
    bytes[8] = 2;  // the format's number, its checksum made anew as a later version would
    // Hashes bytes 0 to 199 without a key and stores the 32-byte result at 200 to 231. It must
    // come after the number is changed: with the old checksum the file would count as damaged, as
    // the changed-byte test expects.
    crypto_generichash(reinterpret_cast<unsigned char*>(bytes.data()) + 200, 32,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), 200, nullptr, 0);
    const QString arquivo = c.raiz.filePath("nova");
    escrever(arquivo, bytes);
    EXPECT_THROW(ler_cabecalho_copia(arquivo), ArquivoCopiaMaisNovo);
    EXPECT_THROW(trazer(arquivo, c.codigo, c.destino()), ArquivoCopiaMaisNovo);
}

TEST(ArquivoCopia, LugarCheioNaoDeixaArquivoNemParcial) {
    teste::DiscoPequeno disco(8);
    // Without the rights to mount, the test is skipped instead of failing.
    if (!disco.montado()) GTEST_SKIP() << "montar um disco pequeno pede root";
    // 12 << 20 is 12582912 random bytes, more than the small disk holds. The scenario's own data
    // stays in its temporary folder; only the destination is moved to the small disk below.
    Cenario c(12 << 20);
    c.lugar = disco.caminho();
    c.arquivo = disco.caminho("copia" + QString(EXTENSAO_ARQUIVO_COPIA));
    try {
        gravar_arquivo_copia(c.copia, c.arquivo, c.chave);
        ADD_FAILURE() << "gravou 12 MB em 8 MB";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("disco cheio"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(listar_arquivos_copia(c.lugar).isEmpty());
    // The listing above could simply overlook a partial file; this looks at everything in the
    // folder, hidden entries included.
    EXPECT_EQ(QDir(c.lugar).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    // Once there is room, the same place takes the copy.
    Cenario pequena(1 << 20);
    // The 1 MiB copy goes to the very path that failed, with its own scenario's key, so the failed
    // attempt must have left neither its name nor its space taken.
    gravar_arquivo_copia(pequena.copia, c.arquivo, pequena.chave);
    EXPECT_EQ(listar_arquivos_copia(c.lugar), QStringList{QFileInfo(c.arquivo).fileName()});
}

TEST(ArquivoCopia, ParcialDeUmaGravacaoCortadaNaoEListadoESaiDepois) {
    Cenario c(0);
    // A partial file has the final name behind a prefix, in the same folder. That is how the
    // listing can pass over it and a later write of the same copy can replace it.
    const QString parcial =
        QDir(c.lugar).filePath(PREFIXO_PARCIAL + QFileInfo(c.arquivo).fileName());
    escrever(parcial, "uma gravação cortada pela falta de energia");
    EXPECT_TRUE(listar_arquivos_copia(c.lugar).isEmpty());
    gravar_arquivo_copia(c.copia, c.arquivo, c.chave);  // over the partial one
    EXPECT_FALSE(QFileInfo::exists(parcial));
    escrever(parcial, "outra");
    remover_arquivos_parciais(c.lugar);
    EXPECT_FALSE(QFileInfo::exists(parcial));
    // The cleanup must take only the partial file and leave the finished copy listed.
    EXPECT_EQ(listar_arquivos_copia(c.lugar), QStringList{QFileInfo(c.arquivo).fileName()});
}

}  // namespace
}  // namespace torvelina
