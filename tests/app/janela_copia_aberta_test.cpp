// The program left open across midnight copies the data of the new day while the page keeps
// writing, without closing or reloading it, and that copy, restored, is a state the page really
// had. Each run is a process of its own, as for the user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>

#include "app/inicio/inicio.h"
#include "app/inicio/sinais.h"
#include "app/janela_apoio.h"
#include "backup/arquivo_copia.h"
#include "backup/codigo_recuperacao.h"
#include "backup/copias.h"
#include "backup/outro_lugar.h"
#include "backup/restauracao.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"

namespace torvelina {
namespace {

// The page's checksum of its counter, as the page computes it (FNV-1a of its decimal digits).
quint32 soma(qint64 n) {
    quint32 h = 2166136261u;
    for (const char c : QByteArray::number(n)) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

const QByteArray SOMA_JS = R"(
function soma(n) {
  let h = 2166136261;
  for (const c of String(n)) { h ^= c.charCodeAt(0); h = Math.imul(h, 16777619) >>> 0; }
  return h;
}
)";

// Every 10 ms, a counter and its checksum written together: in one IndexedDB transaction with
// 32 KiB of letters the engine cannot compress (so its logs fill and it writes and merges tables
// meanwhile), and in local storage in one item (the engine commits a page's separate items in
// batches of its own, which may fall between two items set in one task: seen 2 runs in 4 on a
// loaded machine, where the copy's IndexedDB pair, one transaction, always held). `window.escritos`
// counts the transactions done.
const QByteArray PAGINA_GRAVA = R"(<!doctype html><meta charset=utf-8><title>sistema</title><script>
)" + SOMA_JS + R"(
function letras(n) {
  const b = new Uint8Array(n);
  crypto.getRandomValues(b);
  return String.fromCharCode(...b.map(x => 97 + x % 26));
}
window.escritos = 0;
const pedido = indexedDB.open('clinica', 1);
pedido.onupgradeneeded = () => pedido.result.createObjectStore('par');
pedido.onsuccess = () => {
  const banco = pedido.result;
  let n = 0;
  setInterval(() => {
    n += 1;
    const t = banco.transaction('par', 'readwrite');
    const loja = t.objectStore('par');
    loja.put(n, 'contador');
    loja.put(letras(32768), 'enchimento');
    loja.put(soma(n), 'soma');
    t.oncomplete = () => { window.escritos += 1; };
    localStorage.setItem('enchimento', letras(4096));
    localStorage.setItem('par', n + ' ' + soma(n));
  }, 10);
};
</script>)";

// Reads both pairs back: "lido=<idb counter> <idb sum> <ls counter> <ls sum>".
const QByteArray PAGINA_LE = R"(<!doctype html><meta charset=utf-8><title>sistema</title><script>
const pedido = indexedDB.open('clinica', 1);
pedido.onupgradeneeded = () => pedido.result.createObjectStore('par');
pedido.onsuccess = () => {
  const loja = pedido.result.transaction('par').objectStore('par');
  const c = loja.get('contador'), s = loja.get('soma');
  s.onsuccess = () => {
    window.lido = [c.result, s.result, localStorage.getItem('par')].join(' ');
  };
};
</script>)";

// The value "<chave>-valor" in local storage under `chave`; then `window.gravou`.
QByteArray pagina_grava_valor(const QByteArray& chave) {
    return R"(<!doctype html><meta charset=utf-8><title>sistema</title><script>
localStorage.setItem(')" +
           chave + "', '" + chave + R"(-valor');
window.gravou = true;
</script>)";
}

// Reads both back: "lido=<antes> <depois>".
const QByteArray PAGINA_LE_VALORES =
    R"(<!doctype html><meta charset=utf-8><title>sistema</title><script>
window.lido = [localStorage.getItem('antes'), localStorage.getItem('depois')].join(' ');
</script>)";

// The sizes of the local storage's logs under `navegador`, by name.
std::map<QString, qint64> logs_do_armazenamento_local(const QString& navegador) {
    std::map<QString, qint64> logs;
    for (const QFileInfo& f : QDir(navegador + "/Local Storage/leveldb").entryInfoList({"*.log"}))
        logs[f.fileName()] = f.size();
    return logs;
}

QDateTime dia(int d, int hora = 9) {
    return QDateTime(QDate(2026, 3, d), QTime(hora, 0));
}

// One run. TORVELINA_TESTE_MODO "grava": its clock reads day 1 until the page has written 700
// pairs (local storage reaches the disk only every few seconds), then day 2; once a copy of day 2
// is listed it prints "copia=<folder>", and, after 100 more pairs and once that copy is in the
// second place (when one was chosen), "escritos=<n>", and closes.
// "le": its clock reads day 2 at 10:00; it prints "lido=<...>" and closes 3 s later. "antes": its
// clock reads day 1; it closes once the page has written. "depois": its clock reads day 1 until a
// local storage log the page found at start has grown past the size it had then (the page's value
// is on the disk, after what the start wrote to it), then day 2; once a copy of day 2 is listed it
// prints "copia=<folder>" and closes. A question or notice of the program is printed
// ("pergunta=<text>") and answered no.
TEST(CopiaAberta, DISABLED_UmaExecucao) {
    const QString raiz = qEnvironmentVariable("TORVELINA_TESTE_RAIZ");
    ASSERT_FALSE(raiz.isEmpty());
    fixar_pastas(teste::pastas_em(raiz));
    const QString modo = qEnvironmentVariable("TORVELINA_TESTE_MODO");
    const bool grava = modo == "grava";
    encerrar_nos_sinais();
    static std::atomic<bool> dia_seguinte = false;
    Ganchos g;
    g.agora = [modo] { return modo == "le" ? dia(2, 10) : dia_seguinte ? dia(2) : dia(1); };
    g.olhar_relogio_copias = std::chrono::milliseconds(100);
    g.segundo_plano = [](const Janela&) {
        try {
            esperar(std::chrono::hours(1));
        } catch (const Encerrado&) {
        }
    };
    g.janela_aberta = [grava, modo](QWebEngineView& v) {
        auto* vigia = new QTimer(&v);
        // The logs as this run's start left them, before the page writes.
        const std::map<QString, qint64> logs_inicio =
            logs_do_armazenamento_local(pastas().NAVEGADOR);
        QObject::connect(vigia, &QTimer::timeout, &v, [&v, vigia, grava, modo, logs_inicio] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::cout << "pergunta=" << caixa->text().replace('\n', ' ').toStdString()
                          << std::endl;
                QAbstractButton* botao = caixa->button(QMessageBox::No);
                if (!botao) botao = caixa->escapeButton();
                if (botao)
                    botao->click();
                else
                    caixa->reject();
                return;
            }
            if (modo == "antes" || modo == "depois") {
                v.page()->runJavaScript(
                    "window.gravou ?? false",
                    [&v, vigia = QPointer(vigia), modo, logs_inicio](const QVariant& r) {
                        if (!r.toBool() || !vigia || vigia->property("fim").isValid()) return;
                        if (modo == "antes") {
                            vigia->setProperty("fim", true);
                            v.close();
                            return;
                        }
                        if (!dia_seguinte) {
                            for (const auto& [log, tamanho] :
                                 logs_do_armazenamento_local(pastas().NAVEGADOR))
                                if (logs_inicio.contains(log) && tamanho > logs_inicio.at(log))
                                    dia_seguinte = true;
                            return;
                        }
                        for (const Copia& c : listar_copias(pasta_copias(pastas().PASTA)))
                            if (c.feita == dia(2)) {
                                std::cout << "copia=" << c.pasta.toStdString() << std::endl;
                                vigia->setProperty("fim", true);
                                v.close();
                            }
                    });
                return;
            }
            if (!grava) {
                v.page()->runJavaScript("window.lido ?? ''", [&v, vigia](const QVariant& lido) {
                    if (lido.toString().isEmpty() || vigia->property("fim").isValid()) return;
                    vigia->setProperty("fim", true);
                    std::cout << "lido=" << lido.toString().toStdString() << std::endl;
                    // Time for the engine's logs to be read and a question to come.
                    QTimer::singleShot(3000, &v, [&v] { v.close(); });
                });
                return;
            }
            // The page answers empty when it goes first, with the view and this timer gone.
            v.page()->runJavaScript(
                "window.escritos ?? 0", [&v, vigia = QPointer(vigia)](const QVariant& r) {
                    if (!r.isValid() || !vigia || vigia->property("fim").isValid()) return;
                    const qint64 escritos = r.toLongLong();
                    if (!dia_seguinte && escritos >= 700) dia_seguinte = true;
                    const QVariant copia = vigia->property("copia");
                    if (!copia.isValid()) {
                        for (const Copia& c : listar_copias(pasta_copias(pastas().PASTA)))
                            if (c.feita == dia(2)) {
                                std::cout << "copia=" << c.pasta.toStdString() << std::endl;
                                vigia->setProperty("copia", escritos);
                            }
                        return;
                    }
                    if (escritos < copia.toLongLong() + 100) return;
                    // And the new day's copy in the second place, when one was chosen.
                    const std::optional<EstadoOutroLugar> outro =
                        estado_outro_lugar(pastas().PASTA);
                    if (outro_lugar(pastas().PASTA) && (!outro || outro->ultima_copia != dia(2)))
                        return;
                    vigia->setProperty("fim", true);
                    std::cout << "escritos=" << escritos << std::endl;
                    v.close();
                });
        });
        vigia->start(50);
        QTimer::singleShot(150000, &v, [&v] { v.close(); });
    };
    try {
        iniciar(g);
    } catch (const std::exception& e) {
        std::cout << "falha=" << e.what() << std::endl;
    }
}

QString executar(const QString& raiz, const char* modo, const QByteArray& pagina) {
    teste::escrever(teste::pastas_em(raiz).PASTA_APP + "/" + ARQ_HTML, pagina);
    QProcessEnvironment variaveis;
    variaveis.insert("TORVELINA_TESTE_MODO", modo);
    return teste::executar_caso(raiz, "CopiaAberta.DISABLED_UmaExecucao", variaveis, 240000);
}

// What the engine's storage logs under `navegador` say of damage: the lines that do.
QStringList danos_nos_logs(const QString& navegador) {
    QStringList danos;
    for (QDirIterator it(navegador, {"LOG"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n'))
            if (l.contains("Corruption") || l.contains("dropping"))
                danos << it.filePath() + ": " + l;
    }
    return danos;
}

// The program open across midnight (its clock moved while it runs) copies the new day's data
// while the page writes a counter and its checksum every 10 ms, without closing or reloading the
// page, and takes that copy to the second place at once; that copy, restored by the next start,
// holds in each database a pair the page really wrote, and the engine reports no damage in it.
TEST(CopiaAberta, CopiaDoNovoDiaComAPaginaGravandoEUmEstadoQueAPaginaTeve) {
    QTemporaryDir dir;
    const QString raiz = dir.path();
    const Pastas p = teste::pastas_em(raiz);
    teste::escrever(p.ARQ_INFO, R"({"html": "99.0"})");

    const QString lugar = dir.filePath("pen drive");
    QDir().mkpath(lugar);
    guardar_outro_lugar(
        p.PASTA, {lugar, criar_chave_copias(novo_codigo_recuperacao(), {1, 8 << 20}), dia(1)});

    const QString gravada = executar(raiz, "grava", PAGINA_GRAVA);
    const QString pasta = teste::valor_impresso(gravada, "copia");
    ASSERT_FALSE(pasta.isEmpty()) << gravada.toStdString();
    const qint64 escritos = teste::valor_impresso(gravada, "escritos").toLongLong();
    EXPECT_GE(escritos, 250) << gravada.toStdString();
    EXPECT_FALSE(gravada.contains("pergunta=")) << gravada.toStdString();
    const std::optional<Copia> copia = ler_copia(pasta);
    ASSERT_TRUE(copia);
    EXPECT_FALSE(copia->danificada);
    const std::optional<EstadoOutroLugar> outro = estado_outro_lugar(p.PASTA);
    ASSERT_TRUE(outro) << gravada.toStdString();
    EXPECT_EQ(outro->ultima_copia, dia(2));
    EXPECT_TRUE(outro->conferida);
    EXPECT_EQ(listar_arquivos_copia(lugar).size(), 1);

    pedir_restauracao(p.PASTA, *copia);
    const QString lida = executar(raiz, "le", PAGINA_LE);
    const QStringList lido = teste::valor_impresso(lida, "lido").split(' ');
    ASSERT_EQ(lido.size(), 4) << lida.toStdString();
    for (const int i : {0, 2}) {
        SCOPED_TRACE(i == 0 ? "IndexedDB" : "local storage");
        const qint64 contador = lido[i].toLongLong();
        EXPECT_GT(contador, 0);
        EXPECT_LE(contador, escritos);
        EXPECT_EQ(lido[i + 1].toLongLong(), soma(contador)) << lida.toStdString();
    }
    EXPECT_FALSE(lida.contains("pergunta=")) << lida.toStdString();
    EXPECT_EQ(danos_nos_logs(p.NAVEGADOR), QStringList());
}

// A start fills the local storage's log with zeros to the end of its block, and the engine then
// writes on after them: the copy taken while it runs keeps what was written after the zeros, as
// the engine's own reader passes over them.
TEST(CopiaAberta, CopiaDoNovoDiaGuardaOQueFoiGravadoDepoisDoEnchimentoDoLog) {
    QTemporaryDir dir;
    const QString raiz = dir.path();
    const Pastas p = teste::pastas_em(raiz);
    teste::escrever(p.ARQ_INFO, R"({"html": "99.0"})");

    executar(raiz, "antes", pagina_grava_valor("antes"));
    const std::map<QString, qint64> logs = logs_do_armazenamento_local(p.NAVEGADOR);
    ASSERT_FALSE(logs.empty());
    // The fixture: a log ending inside a block, which the next start fills.
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const auto& l) { return l.second % (32 * 1024) != 0; }));

    const QString depois = executar(raiz, "depois", pagina_grava_valor("depois"));
    const std::optional<Copia> copia = ler_copia(teste::valor_impresso(depois, "copia"));
    ASSERT_TRUE(copia) << depois.toStdString();
    EXPECT_FALSE(depois.contains("pergunta=")) << depois.toStdString();

    pedir_restauracao(p.PASTA, *copia);
    const QString lida = executar(raiz, "le", PAGINA_LE_VALORES);
    EXPECT_EQ(teste::valor_impresso(lida, "lido"), "antes-valor depois-valor")
        << lida.toStdString();
    EXPECT_FALSE(lida.contains("pergunta=")) << lida.toStdString();
    EXPECT_EQ(danos_nos_logs(p.NAVEGADOR), QStringList());
}

}  // namespace
}  // namespace torvelina
