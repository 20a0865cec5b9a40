// The engine's storage damaged while the program was closed, as a torn write or a bad sector
// leaves it: the run notices it, asks, and on yes the next start brings back the copy of the
// data, never the copy of the damaged run. Each run is a process of its own, as for the user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <csignal>
#include <functional>
#include <iostream>
#include <utility>

#include "app/dados/copias_programa.h"
#include "app/inicio/inicio.h"
#include "app/inicio/sinais.h"
#include "app/janela_apoio.h"
#include "armazenamento_teste.h"
#include "backup/arquivo_copia.h"
#include "backup/codigo_recuperacao.h"
#include "backup/copias.h"
#include "backup/copias_paradas.h"
#include "backup/outro_lugar.h"
#include "backup/restauracao.h"
#include "backup/somas_copia.h"
#include "backup/somas_tabelas.h"
#include "backup/trazer_copia.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "disco_pequeno.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

// The page keeps a note in local storage and a record in an IndexedDB database, each padded so
// that it fills most of its database's log (`enchimento` characters: dots, or, past 20000,
// random letters the engine cannot compress); it reports what it found in `window.lido` and
// stores `valor` in both, unless it is empty.
QByteArray pagina(const QByteArray& valor, int enchimento) {
    return R"(<!doctype html><meta charset=utf-8><title>sistema</title><script>
const valor = ')" +
           valor + R"(';
const tamanho = )" +
           QByteArray::number(enchimento) + R"(;
function letras(n) {
  const b = new Uint8Array(n);
  for (let i = 0; i < n; i += 65536) crypto.getRandomValues(b.subarray(i, Math.min(n, i + 65536)));
  let s = '';
  for (let i = 0; i < n; i += 8192) s += String.fromCharCode(...b.subarray(i, i + 8192).map(x => 97 + x % 26));
  return s;
}
const enchimento = tamanho > 20000 ? '.' + letras(tamanho) : '.'.repeat(tamanho);
const local = localStorage.getItem('nota');
const pedido = indexedDB.open('clinica', 1);
pedido.onupgradeneeded = () => pedido.result.createObjectStore('fichas');
pedido.onsuccess = () => {
  const loja = pedido.result.transaction('fichas', 'readwrite').objectStore('fichas');
  const lido = loja.get('ficha');
  lido.onsuccess = () => {
    const ficha = lido.result === undefined ? '(nada)' : lido.result.split('.')[0];
    if (valor) {
      localStorage.setItem('nota', valor + enchimento);
      loja.put(valor + enchimento, 'ficha');
    }
    loja.transaction.oncomplete = () => {
      window.lido = (local === null ? '(nada)' : local.split('.')[0]) + ' ' + ficha;
    };
  };
};
</script>)";
}

// Whether every table file of the storage has its sum noted or held by the newest copy, as the
// run notes them once the engine has written them.
bool tabelas_anotadas() {
    const Pastas p = pastas();
    const SomasCopia anotadas = somas_tabelas_anotadas(p.PASTA);
    const std::optional<SomasCopia> copia =
        somas_da_copia_mais_nova(listar_copias(pasta_copias(p.PASTA)));
    const auto tem = [](const SomasCopia& s, const QString& caminho, const Tabela& t) {
        return s.tabelas.contains(caminho) && s.tabelas.at(caminho) == t &&
               s.arquivos.contains(caminho);
    };
    for (const auto& [caminho, t] : tabelas_de(p.NAVEGADOR))
        if (!tem(anotadas, caminho, t) && !(copia && tem(*copia, caminho, t))) return false;
    return true;
}

// Whether a copy at home is marked damaged, and whether the second place still holds its file.
std::pair<bool, bool> danificadas_em_casa_e_no_lugar(const QString& pasta_dados) {
    const std::optional<OutroLugar> lugar = outro_lugar(pasta_dados);
    const QStringList arquivos = lugar ? listar_arquivos_copia(lugar->pasta) : QStringList();
    bool em_casa = false, no_lugar = false;
    for (const Copia& c : listar_copias(pasta_copias(pasta_dados))) {
        if (!c.danificada) continue;
        em_casa = true;
        for (const QString& a : arquivos)
            if (a.startsWith(QFileInfo(c.pasta).fileName() + "_")) no_lugar = true;
    }
    return {em_casa, no_lugar};
}

// Closes `v` once the sums of the storage's tables are noted and this run's attempt at the second
// place is done, as TORVELINA_TESTE_OUTRO_LUGAR asks: "gravada", once the copy was written there;
// "falhou", once a failure there is noted, dated no later than the run's clock; "aviso", once its
// notice was answered; "sem_danificada": once the copy was written there, the page opens its
// IndexedDB database, and the run ends once a copy at home is marked damaged and the place holds
// no file of such a copy.
void fechar_depois_do_outro_lugar(QWebEngineView& v, const QObject& vigia) {
    const QString esperar = qEnvironmentVariable("TORVELINA_TESTE_OUTRO_LUGAR");
    const std::optional<EstadoOutroLugar> estado = estado_outro_lugar(pastas().PASTA);
    const auto [danificada_em_casa, danificada_no_lugar] =
        danificadas_em_casa_e_no_lugar(pastas().PASTA);
    const bool escrita_hoje =
        estado && estado->gravada_em.isValid() &&
        estado->gravada_em ==
            QDateTime::fromString(qEnvironmentVariable("TORVELINA_TESTE_AGORA"), Qt::ISODate);
    if (esperar == "sem_danificada" && escrita_hoje && !v.property("tocado").isValid()) {
        // Only now does the page open its database: the engine finds its damage after the day's
        // copy has reached the second place.
        v.setProperty("tocado", true);
        v.page()->runJavaScript("indexedDB.open('clinica', 1); 1");
    }
    const bool pronto =
        tabelas_anotadas() &&
        ((esperar == "sem_danificada" && v.property("tocado").isValid() && danificada_em_casa &&
          !danificada_no_lugar) ||
         esperar.isEmpty() ||
         (esperar == "gravada" && estado && estado->gravada_em.isValid() &&
          estado->gravada_em ==
              QDateTime::fromString(qEnvironmentVariable("TORVELINA_TESTE_AGORA"), Qt::ISODate)) ||
         (esperar == "falhou" && estado && estado->falha_desde.isValid() &&
          estado->falha_desde <=
              QDateTime::fromString(qEnvironmentVariable("TORVELINA_TESTE_AGORA"), Qt::ISODate)) ||
         (esperar == "aviso" && vigia.property("avisos_outro_lugar").isValid()));
    if (pronto)
        v.close();
    else
        QTimer::singleShot(100, &v, [&v, &vigia] { fechar_depois_do_outro_lugar(v, vigia); });
}

// One run: prints "lido=<local> <indexeddb>", and, when the program asks a question, its title
// and text; answers it as TORVELINA_TESTE_RESPOSTA says ("sim" or "nao", or "termina": the system
// ends the program, SIGTERM, while the question is open, or "fecha": the question's window is
// closed, as by the close button the window manager gives it); prints "reaberto" when
// the program would start itself again, and "falha=<description>" when it could not start. Its
// clock reads TORVELINA_TESTE_AGORA, when set. With TORVELINA_TESTE_PEDIDO_IMPOSSIVEL set, once
// the window is open the copies folder refuses the restore's request (a folder in its place).
TEST(CopiasJanela, DISABLED_UmaExecucao) {
    const QString raiz = qEnvironmentVariable("TORVELINA_TESTE_RAIZ");
    ASSERT_FALSE(raiz.isEmpty());
    fixar_pastas(teste::pastas_em(raiz));
    const bool sim = qEnvironmentVariable("TORVELINA_TESTE_RESPOSTA") == "sim";
    const bool termina = qEnvironmentVariable("TORVELINA_TESTE_RESPOSTA") == "termina";
    const bool fecha = qEnvironmentVariable("TORVELINA_TESTE_RESPOSTA") == "fecha";
    encerrar_nos_sinais();
    Ganchos g;
    if (const QString agora = qEnvironmentVariable("TORVELINA_TESTE_AGORA"); !agora.isEmpty())
        g.agora = [agora] { return QDateTime::fromString(agora, Qt::ISODate); };
    g.segundo_plano = [](const Janela&) {
        try {
            esperar(std::chrono::hours(1));
        } catch (const Encerrado&) {
        }
    };
    g.reabrir = [] { std::cout << "reaberto" << std::endl; };
    g.janela_aberta = [sim, termina, fecha](QWebEngineView& v) {
        if (qEnvironmentVariableIsSet("TORVELINA_TESTE_PEDIDO_IMPOSSIVEL"))
            QDir().mkpath(pasta_copias(pastas().PASTA) + "/restaurar.json/ocupado");
        auto* vigia = new QTimer(&v);
        QObject::connect(vigia, &QTimer::timeout, &v, [&v, vigia, sim, termina, fecha] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::cout << "pergunta=" << caixa->windowTitle().toStdString() << "|"
                          << caixa->text().replace('\n', ' ').toStdString() << "|fim" << std::endl;
                if (termina) {
                    vigia->stop();
                    std::raise(SIGTERM);
                    return;
                }
                if (fecha && caixa->windowHandle()) {
                    caixa->windowHandle()->close();
                    return;
                }
                // The damage question is answered as asked, a notice by its OK alone; any other
                // question (a busy computer's page asked about) as a patient user would: its
                // escape button, never the first one found ("Reabrir a página" ends the page's
                // process under the run).
                if (caixa->text().contains("guardar a cópia dos dados em"))
                    vigia->setProperty("avisos_outro_lugar", 1);
                QAbstractButton* botao = caixa->button(sim ? QMessageBox::Yes : QMessageBox::No);
                if (!botao && caixa->buttons().size() == 1) botao = caixa->buttons().value(0);
                if (!botao) botao = caixa->escapeButton();
                if (botao)
                    botao->click();
                else
                    caixa->reject();
                return;
            }
            v.page()->runJavaScript("window.lido ?? ''", [&v, vigia](const QVariant& lido) {
                if (lido.toString().isEmpty() || vigia->property("lido").isValid()) return;
                vigia->setProperty("lido", lido);
                std::cout << "lido=" << lido.toString().toStdString() << std::endl;
                // Time for the engine's logs to be read and the question to come.
                QTimer::singleShot(3000, &v,
                                   [&v, vigia] { fechar_depois_do_outro_lugar(v, *vigia); });
            });
        });
        vigia->start(50);
        QTimer::singleShot(60000, &v, [&v] { v.close(); });
    };
    try {
        iniciar(g);
    } catch (const std::exception& e) {
        std::cout << "falha=" << e.what() << std::endl;
    }
}

QString executar(const QString& raiz, const QByteArray& valor, const QString& resposta,
                 const QDateTime& agora = {}, bool pedido_impossivel = false,
                 int enchimento = 20000, const QString& outro_lugar = {},
                 const QByteArray& html = {}) {
    teste::escrever(teste::pastas_em(raiz).PASTA_APP + "/" + ARQ_HTML,
                    html.isEmpty() ? pagina(valor, enchimento) : html);
    QProcessEnvironment variaveis;
    variaveis.insert("TORVELINA_TESTE_RESPOSTA", resposta);
    if (agora.isValid()) variaveis.insert("TORVELINA_TESTE_AGORA", agora.toString(Qt::ISODate));
    if (pedido_impossivel) variaveis.insert("TORVELINA_TESTE_PEDIDO_IMPOSSIVEL", "1");
    if (!outro_lugar.isEmpty()) variaveis.insert("TORVELINA_TESTE_OUTRO_LUGAR", outro_lugar);
    return teste::executar_caso(raiz, "CopiasJanela.DISABLED_UmaExecucao", variaveis, 120000);
}

// 64 bytes of `log` inverted in the middle of what its last written block (32 KiB) holds, the
// zeros that may end it left out: the newest records, not the space the engine passes over. Its
// time of change kept, as rotted bytes leave it.
void estragar_log(const QString& log) {
    const QDateTime mudado = QFileInfo(log).lastModified();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray dados = f.readAll();
    qsizetype fim = dados.size();
    while (fim > 0 && dados[fim - 1] == 0) --fim;
    const qsizetype inicio = fim > 0 ? (fim - 1) / (32 * 1024) * (32 * 1024) : 0;
    const qsizetype meio = (inicio + fim) / 2;
    for (qsizetype i = meio; i < meio + 64 && i < dados.size(); ++i) dados[i] = ~dados[i];
    f.seek(0);
    ASSERT_EQ(f.write(dados), dados.size());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                f.setFileTime(mudado, QFileDevice::FileModificationTime));
}

// `estragar_log` on the largest log of the databases under `pasta`.
void danificar_logs(const QString& pasta) {
    QString maior;
    for (QDirIterator it(pasta, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString log = it.next();
        if (maior.isEmpty() || QFileInfo(log).size() > QFileInfo(maior).size()) maior = log;
    }
    ASSERT_FALSE(maior.isEmpty()) << pasta.toStdString();
    estragar_log(maior);
}

// A data folder for a few runs, its page's version recorded as installed.
struct Dados {
    QTemporaryDir dir;
    QString raiz = dir.path();
    Pastas p = teste::pastas_em(raiz);
    Dados() { teste::escrever(p.ARQ_INFO, R"({"html": "99.0"})"); }
};

// The one copy there is, made by the second start, dated a day back in `ontem`: the next start,
// a damaged one, makes a copy of its own.
void copia_de_ontem(const Pastas& p, Copia& ontem) {
    const std::vector<Copia> lista = listar_copias(pasta_copias(p.PASTA));
    ASSERT_EQ(lista.size(), 1u);
    ontem = lista[0];
    ontem.feita = ontem.feita.addDays(-1);
    gravar_registro(ontem);
}

// Damage in local storage, then in an IndexedDB database: the question offers the copy made
// before the damaged run, yes restarts the program, and the next start brings the data back.
TEST(CopiasJanela, DadosDanificadosSaoNotadosERestauradosDaCopiaAnterior) {
    for (const char* banco : {"Local Storage", "IndexedDB"}) {
        SCOPED_TRACE(banco);
        const Dados d;
        const QString& raiz = d.raiz;
        const Pastas& p = d.p;
        const QString copias = pasta_copias(p.PASTA);

        EXPECT_EQ(teste::valor_impresso(executar(raiz, "primeira", "sim"), "lido"),
                  "(nada) (nada)");
        // The next start copies what the first stored, then the page stores more.
        const QString segunda = executar(raiz, "segunda", "sim");
        EXPECT_EQ(teste::valor_impresso(segunda, "lido"), "primeira primeira");
        EXPECT_FALSE(segunda.contains("pergunta=")) << segunda.toStdString();
        Copia ontem;
        ASSERT_NO_FATAL_FAILURE(copia_de_ontem(p, ontem));

        danificar_logs(p.NAVEGADOR + "/" + banco);
        const QString danificada = executar(raiz, "", "sim");
        EXPECT_EQ(
            teste::valor_impresso(danificada, "pergunta"),
            QString("Torvelina|") + pergunta_restaurar(ontem.feita).replace('\n', ' ') + "|fim")
            << danificada.toStdString();
        EXPECT_TRUE(danificada.contains("reaberto"));
        std::vector<Copia> lista = listar_copias(copias);
        ASSERT_EQ(lista.size(), 2u);
        EXPECT_TRUE(lista[0].danificada);
        EXPECT_FALSE(lista[1].danificada);

        // The start after it restores the copy before its engine opens anything.
        const QString depois = executar(raiz, "", "sim");
        EXPECT_EQ(teste::valor_impresso(depois, "lido"), "primeira primeira");
        EXPECT_FALSE(depois.contains("pergunta=")) << depois.toStdString();
        lista = listar_copias(copias);
        ASSERT_EQ(lista.size(), 3u);
        EXPECT_EQ(lista[0].tipo, Copia::Tipo::Substituidos);
        EXPECT_FALSE(QFileInfo::exists(copias + "/restaurar.json"));
    }
}

// Yes, and the restore's request cannot be written (as on a full disk): the user is told that
// nothing was restored and how to restore, and the program is not closed for a restore that
// would not come.
TEST(CopiasJanela, SimSemPoderPedirARestauracaoEDito) {
    const Dados d;
    const QString& raiz = d.raiz;
    const Pastas& p = d.p;
    executar(raiz, "primeira", "sim");
    executar(raiz, "segunda", "sim");
    Copia ontem;
    ASSERT_NO_FATAL_FAILURE(copia_de_ontem(p, ontem));
    danificar_logs(p.NAVEGADOR + "/Local Storage");
    const QString saida = executar(raiz, "", "sim", {}, true);
    EXPECT_TRUE(saida.contains("pergunta=Torvelina|O Torvelina encontrou dados danificados"))
        << saida.toStdString();
    EXPECT_FALSE(saida.contains("reaberto")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("Nada foi restaurado")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("“Restaurar dados do Torvelina”")) << saida.toStdString();
}

// Answered no: the run goes on as it was, and the next start restores nothing.
TEST(CopiasJanela, RespostaNaoNaoMudaNada) {
    const Dados d;
    const QString& raiz = d.raiz;
    const Pastas& p = d.p;
    executar(raiz, "primeira", "nao");
    executar(raiz, "segunda", "nao");
    danificar_logs(p.NAVEGADOR + "/Local Storage");
    const QString danificada = executar(raiz, "terceira", "nao");
    EXPECT_TRUE(danificada.contains("pergunta=Torvelina|")) << danificada.toStdString();
    EXPECT_FALSE(danificada.contains("reaberto"));
    const QString depois = executar(raiz, "", "nao");
    // What the damaged run stored after the question is there; the copy was not restored.
    EXPECT_EQ(teste::valor_impresso(depois, "lido").section(' ', 0, 0), "terceira");
    EXPECT_FALSE(depois.contains("pergunta=")) << depois.toStdString();
}

// The question closed by the program's end (a shutdown, a logout: SIGTERM), or by its window's
// close button, is no answer: the next start asks it again, offering the same copy; only the
// user's own no is remembered.
TEST(CopiasJanela, PerguntaFechadaSemRespostaEFeitaDeNovo) {
    for (const char* fim : {"termina", "fecha"}) {
        SCOPED_TRACE(fim);
        const Dados d;
        const QString& raiz = d.raiz;
        const Pastas& p = d.p;
        executar(raiz, "primeira", "nao");
        executar(raiz, "segunda", "nao");
        Copia ontem;
        ASSERT_NO_FATAL_FAILURE(copia_de_ontem(p, ontem));
        danificar_logs(p.NAVEGADOR + "/Local Storage");
        const QString pergunta =
            QString("Torvelina|") + pergunta_restaurar(ontem.feita).replace('\n', ' ') + "|fim";
        const QString terminada = executar(raiz, "", fim);
        EXPECT_EQ(teste::valor_impresso(terminada, "pergunta"), pergunta)
            << terminada.toStdString();
        const QString de_novo = executar(raiz, "", "nao");
        EXPECT_EQ(teste::valor_impresso(de_novo, "pergunta"), pergunta) << de_novo.toStdString();
        const QString depois = executar(raiz, "", "nao");
        EXPECT_FALSE(depois.contains("pergunta=")) << depois.toStdString();
    }
}

// Answered no to damage the engine keeps reporting (it reads the damaged log again at every
// opening until it rewrites it): the copies of the following days hold the data the user chose
// to keep, and are not marked damaged nor asked about again. Eight days, each a start.
TEST(CopiasJanela, DepoisDoNaoAsCopiasDosDiasSeguintesContinuamBoas) {
    const Dados d;
    const QString& raiz = d.raiz;
    const Pastas& p = d.p;
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    executar(raiz, "dia1", "nao", dia(1));
    executar(raiz, "dia2", "nao", dia(2));
    danificar_logs(p.NAVEGADOR + "/Local Storage");
    const QString recusa = executar(raiz, "dia3", "nao", dia(3));
    EXPECT_TRUE(recusa.contains("pergunta=Torvelina|")) << recusa.toStdString();
    for (int d = 4; d <= 10; ++d) {
        const QString saida = executar(raiz, "dia" + QByteArray::number(d), "nao", dia(d));
        EXPECT_EQ(teste::valor_impresso(saida, "lido").section(' ', 0, 0),
                  "dia" + QString::number(d - 1))
            << d;
        EXPECT_FALSE(saida.contains("pergunta=")) << d << saida.toStdString();
    }
    const std::vector<Copia> lista = listar_copias(pasta_copias(p.PASTA));
    ASSERT_EQ(lista.size(), 7u);
    for (const Copia& c : lista) {
        EXPECT_GT(c.feita, dia(3)) << c.pasta.toStdString();
        EXPECT_FALSE(c.danificada) << c.pasta.toStdString();
    }
}

// The largest log of the local storage in the copy folder `copia`.
QString maior_log(const QString& copia) {
    QString maior;
    for (QDirIterator it(copia + "/navegador/Local Storage", {"*.log"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString log = it.next();
        if (maior.isEmpty() || QFileInfo(log).size() > QFileInfo(maior).size()) maior = log;
    }
    return maior;
}

QDateTime dia(int d, int hora = 9) {
    return QDateTime(QDate(2026, 3, d), QTime(hora, 0));
}

// Answered no to damage in the last block of local storage's log, which the engine goes on
// writing after: what the page writes from the damaged run on is kept at every later start (the
// engine dropped the rest of that block, new writes included, at every opening), and the same
// damage is neither asked about again nor marks the later copies damaged.
TEST(CopiasJanela, DepoisDoNaoOQueAPaginaGravaFica) {
    const Dados d;
    executar(d.raiz, "dia1", "nao", dia(1), false, 100);
    executar(d.raiz, "dia2", "nao", dia(2), false, 100);
    danificar_logs(d.p.NAVEGADOR + "/Local Storage");
    const QString recusa = executar(d.raiz, "dia3", "nao", dia(3), false, 100);
    EXPECT_TRUE(recusa.contains("pergunta=Torvelina|")) << recusa.toStdString();
    for (int n = 4; n <= 6; ++n) {
        const QString saida =
            executar(d.raiz, "dia" + QByteArray::number(n), "nao", dia(n), false, 100);
        EXPECT_EQ(teste::valor_impresso(saida, "lido").section(' ', 0, 0),
                  "dia" + QString::number(n - 1))
            << n;
        EXPECT_FALSE(saida.contains("pergunta=")) << n << saida.toStdString();
    }
    for (const Copia& c : listar_copias(pasta_copias(d.p.PASTA)))
        if (c.feita > dia(3)) {
            EXPECT_FALSE(c.danificada) << c.pasta.toStdString();
        }
}

// Three days of starts: copies of "primeira" (day 2) and "segunda" (day 3); the storage holds
// "terceira". The copies, newest first.
std::vector<Copia> tres_dias(const Dados& d) {
    executar(d.raiz, "primeira", "nao", dia(1));
    executar(d.raiz, "segunda", "nao", dia(2));
    executar(d.raiz, "terceira", "nao", dia(3));
    return listar_copias(pasta_copias(d.p.PASTA));
}

// The newest copy's bytes rotted on the disk (sizes and times kept), then the storage damaged:
// the question offers the copy before it, whose content is whole, the rotted copy is marked
// damaged, and yes brings the older copy's data back.
TEST(CopiasJanela, CopiaApodrecidaNaoEOferecida) {
    const Dados d;
    const std::vector<Copia> copias = tres_dias(d);
    ASSERT_EQ(copias.size(), 2u);
    ASSERT_TRUE(teste::apodrecer(maior_log(copias[0].pasta)));
    danificar_logs(d.p.NAVEGADOR + "/Local Storage");

    const QString danificada = executar(d.raiz, "", "sim", dia(4));
    EXPECT_EQ(
        teste::valor_impresso(danificada, "pergunta"),
        QString("Torvelina|") + pergunta_restaurar(copias[1].feita).replace('\n', ' ') + "|fim")
        << danificada.toStdString();
    EXPECT_TRUE(ler_copia(copias[0].pasta)->danificada);
    EXPECT_EQ(teste::valor_impresso(executar(d.raiz, "", "sim", dia(4, 10)), "lido"),
              "primeira primeira");
}

// A copy of an earlier version (no sums in its record) whose bytes rotted is offered and
// restored, and the engine then drops what was rotted: that copy is not offered again as the
// cure for its own damage; the copy before it is.
TEST(CopiasJanela, CopiaRestauradaNaoEOferecidaParaOProprioDano) {
    const Dados d;
    const std::vector<Copia> copias = tres_dias(d);
    ASSERT_EQ(copias.size(), 2u);
    const Copia& antiga = copias[0];
    QString registro = QString::fromUtf8(teste::ler(antiga.pasta + "/copia.json"));
    registro.remove(QRegularExpression(R"(,\s*"somas": "[0-9a-f]*")"));
    teste::escrever(antiga.pasta + "/copia.json", registro.toUtf8());
    QFile::remove(antiga.pasta + "/somas.json");
    estragar_log(maior_log(antiga.pasta));
    danificar_logs(d.p.NAVEGADOR + "/Local Storage");

    const QString primeira_vez = executar(d.raiz, "", "sim", dia(4));
    EXPECT_TRUE(teste::valor_impresso(primeira_vez, "pergunta")
                    .contains(data_e_hora(antiga.feita).section(' ', 0, 0)))
        << primeira_vez.toStdString();
    const QString restaurada = executar(d.raiz, "", "sim", dia(4, 10));
    EXPECT_EQ(
        teste::valor_impresso(restaurada, "pergunta"),
        QString("Torvelina|") + pergunta_restaurar(copias[1].feita).replace('\n', ' ') + "|fim")
        << restaurada.toStdString();
    EXPECT_EQ(teste::valor_impresso(executar(d.raiz, "", "sim", dia(4, 11)), "lido"),
              "primeira primeira");
}

// The largest table file of local storage in `navegador` that `copia` holds too (`na_copia`) or
// does not hold.
QString maior_tabela(const QString& navegador, const Copia& copia, bool na_copia) {
    QString tabela;
    for (QDirIterator it(navegador + "/Local Storage", {"*.ldb"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString t = it.next();
        const QString relativo = QDir(navegador).relativeFilePath(t);
        if (QFileInfo::exists(copia.navegador() + "/" + relativo) == na_copia &&
            (tabela.isEmpty() || QFileInfo(t).size() > QFileInfo(tabela).size()))
            tabela = t;
    }
    return tabela;
}

// 64 bytes changed in a table file of local storage, which the engine's logs do not report (it
// writes a table when it opens a large log, and never changes it): one the newest copy holds too,
// found by its sums against the copy's, and one the engine wrote after the copy was taken (the
// start after a run with a large log turns that log into a table once the copy has its files),
// found by the sums the run that saw it born noted. Each on a day that makes a copy and on one
// that does not: the start asks, yes restores the newest copy, and the next start reads it and
// asks nothing.
TEST(CopiasJanela, TabelaAlteradaENotadaSemOsLogs) {
    for (const bool na_copia : {true, false}) {
        for (const QDateTime& danificado : {dia(4), dia(3, 10)}) {
            SCOPED_TRACE((na_copia ? "na cópia, " : "nascida depois, ") +
                         danificado.toString().toStdString());
            const Dados d;
            // Logs of 3 MB each, turned into tables by the next start.
            constexpr int grande = 3000000;
            executar(d.raiz, "primeira", "nao", dia(1), false, grande);
            executar(d.raiz, "segunda", "nao", dia(2), false, grande);
            EXPECT_EQ(
                teste::valor_impresso(executar(d.raiz, "", "nao", dia(3), false, grande), "lido"),
                "segunda segunda");
            const std::vector<Copia> copias = listar_copias(pasta_copias(d.p.PASTA));
            ASSERT_EQ(copias.size(), 2u);
            const QString tabela = maior_tabela(d.p.NAVEGADOR, copias[0], na_copia);
            ASSERT_FALSE(tabela.isEmpty()) << "no such table file in local storage";
            ASSERT_TRUE(teste::apodrecer(tabela));

            const QString saida = executar(d.raiz, "", "sim", danificado, false, grande);
            EXPECT_EQ(teste::valor_impresso(saida, "pergunta"),
                      QString("Torvelina|") +
                          pergunta_restaurar(copias[0].feita).replace('\n', ' ') + "|fim")
                << saida.toStdString();
            EXPECT_TRUE(saida.contains("reaberto")) << saida.toStdString();
            const QString depois =
                executar(d.raiz, "", "nao", danificado.addSecs(600), false, grande);
            EXPECT_EQ(teste::valor_impresso(depois, "lido"), "segunda segunda");
            EXPECT_FALSE(depois.contains("pergunta=")) << depois.toStdString();
            if (na_copia) {
                EXPECT_EQ(teste::ler(tabela),
                          teste::ler(copias[0].navegador() + "/" +
                                     QDir(d.p.NAVEGADOR).relativeFilePath(tabela)));
            }
        }
    }
}

// The question closed by the program's end, then the copy restored (as the restore program does,
// or a start asked to): the damage it was about is gone with the data replaced, so the next start
// does not ask it again, nor offer an older copy over the data just restored.
TEST(CopiasJanela, RestauracaoFeitaEsqueceAPerguntaSemResposta) {
    const Dados d;
    const QString& raiz = d.raiz;
    const Pastas& p = d.p;
    executar(raiz, "primeira", "nao", dia(1));
    executar(raiz, "segunda", "nao", dia(2));
    executar(raiz, "terceira", "nao", dia(3));
    const std::vector<Copia> copias = listar_copias(pasta_copias(p.PASTA));
    ASSERT_EQ(copias.size(), 2u);
    danificar_logs(p.NAVEGADOR + "/Local Storage");
    const QString terminada = executar(raiz, "", "termina", dia(4));
    EXPECT_TRUE(terminada.contains("pergunta=Torvelina|O Torvelina encontrou dados danificados"))
        << terminada.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pasta_copias(p.PASTA) + "/pergunta-pendente.json"));

    ASSERT_TRUE(restaurar_copia(p.PASTA, p.NAVEGADOR, copias[0], dia(4, 10), "1.0"));
    const QString depois = executar(raiz, "", "nao", dia(4, 11));
    EXPECT_EQ(teste::valor_impresso(depois, "lido"), "segunda segunda");
    EXPECT_FALSE(depois.contains("pergunta=")) << depois.toStdString();
}

// The largest of the local storage's database logs in the storage `navegador`.
QString log_local(const QString& navegador) {
    QString maior;
    for (QDirIterator it(navegador + "/Local Storage", {"*.log"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString log = it.next();
        if (maior.isEmpty() || QFileInfo(log).size() > QFileInfo(maior).size()) maior = log;
    }
    return maior;
}

// The local storage's log at the next start, where the engine goes on appending: rotted in the
// newest records of its last block, or cut by a power cut while the page saved one large value
// (the log cut in the middle of what its last block holds, inside that value's records), or, as
// a run that stores nothing leaves it, filled with zeros to its block's end (the only block,
// where the first zeros are also the last, or the second). Everything the page
// stores afterwards must survive the next start; the rot is asked about, the torn write is not
// (the engine drops it, no copy holds it), and the damaged log is kept whole in the data folder.
// The zeros are neither damage nor cut away: nothing is kept aside, and the log the engine finds
// is the one the run before left.
TEST(CopiasJanela, LogDanificadoNoFimNaoPerdeOQueVemDepois) {
    // Where a log's bytes end, zeros after them left out.
    const auto fim_dos_dados = [](const QByteArray& b) {
        qsizetype fim = b.size();
        while (fim > 0 && b[fim - 1] == 0) --fim;
        return fim;
    };
    // A log filled to its block's end, with zeros after its last record.
    const auto enchido = [&](const QString& log, qint64 tamanho) {
        const QByteArray b = teste::ler(log);
        EXPECT_EQ(b.size(), tamanho);
        EXPECT_LT(fim_dos_dados(b), b.size()) << "the log must end in zeros";
    };
    struct Caso {
        const char* nome;
        QByteArray segunda;  // what the second day stores
        int enchimento;      // of that value
        std::function<void(const Dados&, const QString& log)> antes_do_terceiro_dia;
        bool pergunta, guardado;
    } casos[] = {
        {"registro apodrecido no último bloco", "segunda", 10,
         [](const Dados&, const QString& log) { estragar_log(log); }, true, true},
        {"gravação cortada pela falta de energia", "segunda", 28000,
         [&](const Dados&, const QString& log) {
             const QByteArray b = teste::ler(log);
             const qsizetype fim = fim_dos_dados(b);
             QFile f(log);
             ASSERT_TRUE(f.resize(((fim - 1) / 32768 * 32768 + fim) / 2));
         },
         false, true},
        {"enchido até o fim do seu único bloco, nada gravado depois", "", 10,
         [&](const Dados&, const QString& log) { enchido(log, 32768); }, false, false},
        {"enchido até o fim do segundo bloco, nada gravado depois", "segunda", 10,
         [&](const Dados& d, const QString& log) {
             EXPECT_EQ(
                 teste::valor_impresso(executar(d.raiz, "", "nao", dia(2, 12), false, 10), "lido"),
                 "segunda segunda");
             enchido(log, 2 * 32768);
         },
         false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Dados d;
        executar(d.raiz, "primeira", "nao", dia(1), false, 10);
        executar(d.raiz, c.segunda, "nao", dia(2), false, c.enchimento);
        const std::vector<Copia> copias = listar_copias(pasta_copias(d.p.PASTA));
        ASSERT_EQ(copias.size(), 1u);
        const QString log = log_local(d.p.NAVEGADOR);
        ASSERT_FALSE(log.isEmpty());
        ASSERT_LT(QFileInfo(log).size(), 32768 * 3) << "the log must end in its first blocks";
        c.antes_do_terceiro_dia(d, log);
        const QByteArray antes = teste::ler(log);

        const QString terceira = executar(d.raiz, "terceira", "nao", dia(3), false, 10);
        if (c.pergunta)
            EXPECT_EQ(teste::valor_impresso(terceira, "pergunta"),
                      QString("Torvelina|") +
                          pergunta_restaurar(copias[0].feita).replace('\n', ' ') + "|fim")
                << terceira.toStdString();
        else
            EXPECT_FALSE(terceira.contains("pergunta=")) << terceira.toStdString();
        EXPECT_EQ(teste::valor_impresso(executar(d.raiz, "", "nao", dia(3, 10), false, 10), "lido"),
                  "terceira terceira");
        const QString guardado = d.p.PASTA + "/danificados/" +
                                 dia(3).toString("yyyy-MM-dd_HH-mm-ss") + "/" +
                                 QDir(d.p.NAVEGADOR).relativeFilePath(log);
        if (c.guardado) {
            EXPECT_EQ(teste::ler_ou_ausente(guardado), antes);
        } else {
            EXPECT_FALSE(QDir(d.p.PASTA + "/danificados").exists());
            EXPECT_TRUE(teste::ler(log).startsWith(antes)) << "the log was cut";
        }
    }
}

// The notice about copies not made in a run's output ("Torvelina|<text>|fim"), or empty. A disk
// without room for a copy is also nearly full: that notice comes too, apart.
QString aviso_copias(const QString& saida) {
    for (const QString& l : saida.split('\n'))
        if (l.startsWith("pergunta=Torvelina|O Torvelina ") && l.contains(" cópia"))
            return l.mid(9);
    return {};
}

// Copies the starts cannot make are told: with the copies folder not writable and no copy yet
// while there are data, at once; on a disk without room for a copy's margin, once copies have
// not been made for 2 days since the last one; a copy made again ends it. Each notice says why and
// what to do.
TEST(CopiasJanela, CopiasQueNaoPodemSerFeitasSaoDitas) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    {
        SCOPED_TRACE("pasta das cópias sem gravação");
        const Dados d;
        executar(d.raiz, "dia1", "nao", dia(1));
        const QString copias = pasta_copias(d.p.PASTA);
        QDir().mkpath(copias);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=2g", "tmpfs", copias}) != 0)
            GTEST_SKIP() << "montar um disco de teste exige root";
        const QString saida = executar(d.raiz, "dia2", "nao", dia(2));
        QProcess::execute("umount", {copias});
        EXPECT_TRUE(aviso_copias(saida).startsWith(
            "Torvelina|O Torvelina ainda não conseguiu fazer nenhuma cópia "
            "dos dados: não foi "
            "possível criar "))
            << saida.toStdString();
        EXPECT_TRUE(
            aviso_copias(saida).endsWith("peça ajuda ao suporte técnico e mostre "
                                         "este aviso.|fim"))
            << saida.toStdString();
        const std::optional<CopiasParadas> paradas = copias_paradas(d.p.PASTA);
        ASSERT_TRUE(paradas);
        EXPECT_EQ(paradas->desde, dia(2));
        EXPECT_FALSE(paradas->falta_espaco);
    }
    SCOPED_TRACE("disco sem espaço para a margem da cópia");
    teste::DiscoPequeno disco(500);
    const QString raiz = disco.caminho();
    const Pastas p = teste::pastas_em(raiz);
    teste::escrever(p.ARQ_INFO, R"({"html": "99.0"})");
    executar(raiz, "dia1", "nao", dia(1));
    executar(raiz, "dia2", "nao", dia(2));
    ASSERT_EQ(listar_copias(pasta_copias(p.PASTA)).size(), 1u);
    disco.encher_ate_sobrar(qint64(250) * 1024 * 1024);
    const QString primeiro = executar(raiz, "dia", "nao", dia(3));
    EXPECT_EQ(aviso_copias(primeiro), "") << primeiro.toStdString();
    // Two days after the last copy made.
    const QString segundo = executar(raiz, "dia4", "nao", dia(4));
    EXPECT_TRUE(aviso_copias(segundo).startsWith(
        "Torvelina|O Torvelina não consegue fazer a cópia diária dos dados "
        "desde 02/03/2026: não há espaço livre suficiente no disco (a "
        "cópia precisa de 30"))
        << segundo.toStdString();
    EXPECT_TRUE(aviso_copias(segundo).endsWith("a cada hora e sempre que é aberto.|fim"))
        << segundo.toStdString();
    for (const QString& f : QDir(raiz).entryList({"enchimento*"})) QFile::remove(raiz + "/" + f);
    const QString livre = executar(raiz, "dia5", "nao", dia(5));
    EXPECT_FALSE(livre.contains("pergunta=")) << livre.toStdString();
    EXPECT_EQ(listar_copias(pasta_copias(p.PASTA)).size(), 2u);
    EXPECT_FALSE(copias_paradas(p.PASTA));
}

// A restore cut off between its two renames (the storage moved aside, the copy's files beside
// it), or on its way back (only the storage moved aside, kept as a copies' disk keeps it),
// whose last rename the system keeps refusing (a folder mounted on itself): the start says the
// restore could not be finished, opens no engine on an empty storage and removes nothing; the
// next start finishes it and the page finds its data.
TEST(CopiasJanela, RestauracaoQueNaoPodeSerTerminadaNaoAbreVazio) {
    for (const char* fora : {".restaurando", ".substituido"}) {
        SCOPED_TRACE(fora);
        const Dados d;
        const QString& raiz = d.raiz;
        const Pastas& p = d.p;
        executar(raiz, "guardado", "nao");
        const QString presa = p.NAVEGADOR + fora;
        ASSERT_TRUE(QDir().rename(p.NAVEGADOR, presa));
        if (QProcess::execute("mount", {"--bind", presa, presa}) != 0)
            GTEST_SKIP() << "mounting a folder on itself needs root";
        const QString saida = executar(raiz, "", "nao");
        QProcess::execute("umount", {presa});
        EXPECT_TRUE(teste::valor_impresso(saida, "falha").contains("não pôde ser terminada"))
            << saida.toStdString();
        EXPECT_FALSE(saida.contains("lido=")) << saida.toStdString();
        EXPECT_FALSE(QFileInfo::exists(p.NAVEGADOR));
        EXPECT_TRUE(QFileInfo::exists(presa + "/Local Storage"));

        EXPECT_EQ(teste::valor_impresso(executar(raiz, "", "nao"), "lido"), "guardado guardado");
        EXPECT_FALSE(QFileInfo::exists(presa));
    }
}

// The data taken to a new computer: the program keeps its newest copy in the second place by
// itself; the copy file, opened on another data folder with the recovery code and restored
// there, gives its page the same values.
TEST(CopiasJanela, CopiaNoOutroLugarLevaOsDadosAUmComputadorNovo) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    const Dados a;
    executar(a.raiz, "clinica", "nao", dia(1));
    const QString lugar = a.dir.filePath("pen drive");
    QDir().mkpath(lugar);
    const QString codigo = novo_codigo_recuperacao();
    guardar_outro_lugar(a.p.PASTA, {lugar, criar_chave_copias(codigo, {1, 8 << 20}), dia(1)});
    const QString saida = executar(a.raiz, "", "nao", dia(2), false, 20000, "gravada");
    EXPECT_EQ(teste::valor_impresso(saida, "lido"), "clinica clinica") << saida.toStdString();
    const QStringList arquivos = listar_arquivos_copia(lugar);
    ASSERT_EQ(arquivos.size(), 1) << saida.toStdString();

    const Dados b;
    const ArquivoCopiaAberto aberto(lugar + "/" + arquivos[0], codigo);
    EXPECT_EQ(aberto.info().feita, dia(2));
    trazer_copia(b.p.PASTA, b.p.NAVEGADOR, aberto, dia(3), VERSAO);
    const QString em_b = executar(b.raiz, "", "nao", dia(3));
    EXPECT_EQ(teste::valor_impresso(em_b, "lido"), "clinica clinica") << em_b.toStdString();
}

// A run whose copy at start holds damage the run finds: its copy reaches the second place as soon
// as it is made, before the damage is found; once the copy is marked damaged at home, its file
// there goes, and the newest file there is the last copy good at home, the one the user would
// take to a new computer.
TEST(CopiasJanela, CopiaDanificadaNaoFicaComoAMaisNovaNoOutroLugar) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    const Dados d;
    executar(d.raiz, "primeira", "nao", dia(1));
    const QString lugar = d.dir.filePath("pen drive");
    QDir().mkpath(lugar);
    const ChaveCopias chave = criar_chave_copias(novo_codigo_recuperacao(), {1, 8 << 20});
    guardar_outro_lugar(d.p.PASTA, {lugar, chave, dia(1)});
    executar(d.raiz, "segunda", "nao", dia(2), false, 20000, "gravada");
    ASSERT_EQ(resumir_outro_lugar(lugar, chave).mais_nova, dia(2));

    // Damage in the first block of the IndexedDB database's log, whole entries after it: left to
    // the engine, which finds it once the page opens the database.
    QString log;
    for (QDirIterator it(d.p.NAVEGADOR + "/IndexedDB", {"*.log"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString l = it.next();
        if (log.isEmpty() || QFileInfo(l).size() > QFileInfo(log).size()) log = l;
    }
    ASSERT_GT(QFileInfo(log).size(), 32768) << "the log must have entries after its first block";
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (int i = 16000; i < 16064; ++i) bytes[i] = ~bytes[i];
    ASSERT_TRUE(f.seek(0) && f.write(bytes) == bytes.size());
    f.close();
    // A page that opens its storage only when the run asks it to (a screen the user opens later).
    const QString saida = executar(d.raiz, "", "nao", dia(3), false, 20000, "sem_danificada",
                                   "<!doctype html><meta charset=utf-8><title>sistema</title>"
                                   "<script>window.lido = 'depois';</script>");
    const std::vector<Copia> copias = listar_copias(pasta_copias(d.p.PASTA));
    ASSERT_EQ(copias.size(), 2u) << saida.toStdString();
    EXPECT_TRUE(copias[0].danificada);
    EXPECT_EQ(copias[0].feita, dia(3));
    EXPECT_EQ(resumir_outro_lugar(lugar, chave).mais_nova, dia(2)) << saida.toStdString();
    EXPECT_EQ(danificadas_em_casa_e_no_lugar(d.p.PASTA), std::make_pair(true, false));
}

// The second place chosen on March 1st, written on the 2nd, then gone (the pen drive out): its
// folder.
QString lugar_que_sumiu(const Dados& d) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    executar(d.raiz, "dia1", "nao", dia(1));
    const QString lugar = d.dir.filePath("pen drive");
    guardar_outro_lugar(
        d.p.PASTA, {lugar, criar_chave_copias(novo_codigo_recuperacao(), {1, 8 << 20}), dia(1)});
    QDir().mkpath(lugar);
    executar(d.raiz, "dia2", "nao", dia(2), false, 20000, "gravada");
    QDir(lugar).removeRecursively();
    return lugar;
}

// The second place missing for 7 days: the start tells the user, with the date of the last copy
// there.
TEST(CopiasJanela, OutroLugarAusenteHaSeteDiasEDito) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    const Dados d;
    const QString lugar = lugar_que_sumiu(d);
    const QString sem = executar(d.raiz, "dia3", "nao", dia(3), false, 20000, "falhou");
    EXPECT_FALSE(sem.contains("guardar a cópia dos dados em")) << sem.toStdString();
    const QString saida = executar(d.raiz, "dia10", "nao", dia(10), false, 20000, "aviso");
    const QString aviso = teste::valor_impresso(saida, "pergunta");
    EXPECT_TRUE(
        aviso.startsWith("Torvelina|O Torvelina não consegue guardar a cópia dos dados em “" +
                         lugar + "” desde 03/03/2026: a pasta “" + lugar + "” não foi encontrada"))
        << saida.toStdString();
    EXPECT_TRUE(aviso.contains("A última cópia guardada lá é de 02/03/2026."))
        << aviso.toStdString();
}

// The notice about the second place closed by the program's end (a shutdown, SIGTERM) before the
// user read it is no notice given: the next start gives it again.
TEST(CopiasJanela, AvisoDoOutroLugarFechadoPeloFimDoProgramaEDadoDeNovo) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    const Dados d;
    const QString lugar = lugar_que_sumiu(d);
    executar(d.raiz, "dia3", "nao", dia(3), false, 20000, "falhou");
    const QString inicio = "Torvelina|O Torvelina não consegue guardar a cópia dos dados em “";
    const QString terminada = executar(d.raiz, "dia10", "termina", dia(10), false, 20000, "aviso");
    EXPECT_TRUE(teste::valor_impresso(terminada, "pergunta").startsWith(inicio))
        << terminada.toStdString();
    const QString de_novo = executar(d.raiz, "dia11", "nao", dia(11), false, 20000, "aviso");
    EXPECT_TRUE(teste::valor_impresso(de_novo, "pergunta").startsWith(inicio))
        << de_novo.toStdString();
}

// The second place missing while the clock was once set years ahead: the failure is not dated
// in a year to come, which would never be 7 days old; the user is told 7 days after the clock
// was put right.
TEST(CopiasJanela, OutroLugarAusenteComORelogioAdiantadoUmaVezEDito) {
    const auto dia = [](int d) { return QDateTime(QDate(2026, 3, d), QTime(9, 0)); };
    const Dados d;
    const QString lugar = lugar_que_sumiu(d);
    executar(d.raiz, "adiantado", "nao", dia(2).addYears(5), false, 20000, "falhou");
    executar(d.raiz, "dia3", "nao", dia(3), false, 20000, "falhou");
    const QString saida = executar(d.raiz, "dia10", "nao", dia(10), false, 20000, "aviso");
    const QString aviso = teste::valor_impresso(saida, "pergunta");
    EXPECT_TRUE(
        aviso.startsWith("Torvelina|O Torvelina não consegue guardar a cópia dos dados em “" +
                         lugar + "” desde 03/03/2026: a pasta “" + lugar + "” não foi encontrada"))
        << saida.toStdString();
}

}  // namespace
}  // namespace torvelina
