// A 20 MiB spreadsheet through ler_planilha into the page, and a 20 MiB payload through
// salvar_arquivo onto disk, with the real web engine: seconds and peak memory of the whole
// program, web engine processes included. Then a page that fires eight saves of a large file at
// once (256 MiB each unless given): how many the bridge takes, the most save dialogs open at a
// time, and the peak memory of the program's own process against one save of that file alone.
// Linux, under a display:
//   xvfb-run -a ./build/bench/bench_ponte_pagina [MiB per file of the eight]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>
#include <thread>

#include "bridge/api.h"
#include "bridge/pagina_sistema.h"
#include "bridge/transporte.h"
#include "core/encerramento.h"
#include "core/janela.h"
#include "memoria_arvore.h"

using namespace torvelina;

namespace {

constexpr qint64 MIB = 1 << 20;

// The most save dialogs open at a time, and how many were opened; how long the user takes over
// each (for the eight at once, a while: the user reads, picks a folder).
std::atomic<int> dialogos_abertos{0}, maximo_dialogos{0}, dialogos{0};
std::atomic<int> demora_dialogo_ms{0};

// This program and the web engine's processes it started.
qint64 memoria_do_programa() {
    return memoria_da_arvore(QCoreApplication::applicationPid());
}

// Samples the memory of the process tree (or what `medir` says) while it lives; the highest value
// seen.
class Medidor {
  public:
    explicit Medidor(qint64 (*medir)() = memoria_do_programa)
        : fio_([this, medir] {
              while (!parar_) {
                  pico_ = std::max<qint64>(pico_, medir());
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~Medidor() { parar(); }
    qint64 parar() {
        parar_ = true;
        if (fio_.joinable()) fio_.join();
        return pico_;
    }

  private:
    std::atomic<bool> parar_{false};
    std::atomic<qint64> pico_{0};
    std::thread fio_;
};

bool esperar_js(QWebEnginePage* pagina, const QString& condicao, int ms = 120000) {
    return QTest::qWaitFor(
        [&] {
            bool pronto = false, valor = false;
            pagina->runJavaScript("!!(" + condicao + ")", [&](const QVariant& v) {
                valor = v.toBool();
                pronto = true;
            });
            while (!pronto) QTest::qWait(5);
            return valor;
        },
        ms);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    const qint64 tamanho = 20 * MIB;
    {
        QByteArray dados(tamanho, Qt::Uninitialized);
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(dados.data()), tamanho / 4);
        QFile f(pasta.filePath("planilha.xlsx"));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        QFile p(pasta.filePath("vandrelia-gestao.html"));
        p.open(QIODevice::WriteOnly);
        p.write("<!doctype html><meta charset=utf-8><title>Sistema</title>");
    }

    Janela janela;
    janela.dialogo_abrir = [&](const QStringList&) {
        return QStringList{pasta.filePath("planilha.xlsx")};
    };
    janela.dialogo_salvar = [&](const QString&) {
        ++dialogos;
        maximo_dialogos = std::max(maximo_dialogos.load(), ++dialogos_abertos);
        std::this_thread::sleep_for(std::chrono::milliseconds(demora_dialogo_ms.load()));
        --dialogos_abertos;
        return pasta.filePath("saida.bin");
    };
    janela.confirmar = [](const QString&, const QString&) { return true; };

    const QUrl endereco = QUrl::fromLocalFile(pasta.filePath("vandrelia-gestao.html"));
    auto* perfil = new QWebEngineProfile();
    auto* vista = new QWebEngineView();
    auto* api = new Api(janela);
    QWebEnginePage* pagina = criar_pagina_sistema(perfil, endereco);
    ligar_ponte(*pagina, *api, endereco);
    vista->setPage(pagina);
    vista->resize(1000, 700);
    vista->show();
    pagina->setUrl(endereco);
    if (!esperar_js(pagina, "window.torvelina")) return std::puts("ERRO: a página não abriu"), 1;
    esperar_js(pagina,
               "torvelina.versao().then(function () { window.pronta = true; }), window.pronta");
    QTest::qWait(1500);
    const qint64 repouso = memoria_do_programa();

    // Reading: the page asks for the file and gets its base64 text.
    pagina->runJavaScript("torvelina.escolher_planilhas()");
    QTest::qWait(300);
    qint64 pico_leitura;
    double segundos_leitura;
    {
        Medidor medidor;
        QElapsedTimer t;
        t.start();
        pagina->runJavaScript(
            "torvelina.ler_planilha(0).then(function (s) { window.lido = s.length; })");
        if (!esperar_js(pagina, "window.lido")) return std::puts("ERRO: a leitura não voltou"), 1;
        segundos_leitura = t.nsecsElapsed() / 1e9;
        pico_leitura = medidor.parar();
    }
    if (!esperar_js(pagina, QString("window.lido === %1").arg((tamanho + 2) / 3 * 4), 1000))
        return std::puts("ERRO: a página recebeu um texto de outro tamanho"), 1;
    pagina->runJavaScript("window.lido = 0");
    QTest::qWait(2000);
    const qint64 repouso2 = memoria_do_programa();

    // Saving: the page hands over 20 MiB in base64.
    pagina->runJavaScript(
        QString("window.carga = 'QUJD'.repeat(%1); window.carga.length").arg(tamanho / 3 + 1));
    QTest::qWait(1000);
    const qint64 repouso3 = memoria_do_programa();
    qint64 pico_gravacao;
    double segundos_gravacao;
    {
        Medidor medidor;
        QElapsedTimer t;
        t.start();
        pagina->runJavaScript(
            "torvelina.salvar_arquivo('saida.bin', window.carga).then("
            "function (c) { window.salvo = c; }, function (e) { window.salvo = 'ERRO ' + "
            "e.message; })");
        if (!esperar_js(pagina, "window.salvo")) return std::puts("ERRO: a gravação não voltou"), 1;
        segundos_gravacao = t.nsecsElapsed() / 1e9;
        pico_gravacao = medidor.parar();
    }
    QFile saida(pasta.filePath("saida.bin"));
    const qint64 gravado = saida.size();
    if (!saida.open(QIODevice::ReadOnly) || saida.read(6) != "ABCABC" ||
        gravado != (tamanho / 3 + 1) * 3)
        return std::puts("ERRO: o arquivo gravado não confere"), 1;

    const auto mb = [](qint64 b) { return b / double(MIB); };
    std::printf("arquivo de %.0f MiB; memória = soma do PSS do programa e dos processos do motor\n",
                mb(tamanho));
    std::printf(
        "ler_planilha até a página:   %.2f s, repouso %.0f MiB, pico %.0f MiB, acréscimo %.0f MiB "
        "= %.1fx o arquivo\n",
        segundos_leitura, mb(repouso), mb(pico_leitura), mb(pico_leitura - repouso),
        double(pico_leitura - repouso) / tamanho);
    std::printf(
        "salvar_arquivo até o disco:  %.2f s, repouso %.0f MiB (com a carga na página), pico %.0f "
        "MiB, acréscimo %.0f MiB = %.1fx o arquivo (gravados %.1f MiB)\n",
        segundos_gravacao, mb(repouso3), mb(pico_gravacao), mb(pico_gravacao - repouso3),
        double(pico_gravacao - repouso3) / tamanho, mb(gravado));
    std::printf("(repouso da página antes da leitura %.0f MiB, depois dela %.0f MiB)\n",
                mb(repouso), mb(repouso2));

    // Eight saves of a large file at once, against one alone: the program's own process.
    const qint64 grande = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 256) * MIB;
    const auto lote = [&](int quantos) -> std::pair<qint64, QString> {
        pagina->runJavaScript("window.carga = null; window.salvos = null");
        QTest::qWait(2000);
        pagina->runJavaScript(
            QString("window.carga = 'QUJD'.repeat(%1); window.carga.length").arg(grande / 3));
        if (!esperar_js(pagina, "window.carga")) return {0, "ERRO: a carga não foi feita"};
        QTest::qWait(1000);
        const qint64 antes = memoria_do_processo(QCoreApplication::applicationPid());
        dialogos = 0;
        maximo_dialogos = 0;
        Medidor medidor(+[] { return memoria_do_processo(QCoreApplication::applicationPid()); });
        pagina->runJavaScript(
            QString("Promise.allSettled(Array.from({length: %1}, () => "
                    "torvelina.salvar_arquivo('copia.json', window.carga))).then("
                    "function (r) { window.salvos = r.map(function (x) { return x.status == "
                    "'fulfilled' ? 'ok' : x.reason.message; }); })")
                .arg(quantos));
        if (!esperar_js(pagina, "window.salvos", 600000)) return {0, "ERRO: o lote não voltou"};
        const qint64 pico = medidor.parar() - antes;
        QStringList resumo;
        for (const QVariant& r : [&] {
                 QVariant v;
                 bool pronto = false;
                 pagina->runJavaScript("window.salvos", [&](const QVariant& x) {
                     v = x;
                     pronto = true;
                 });
                 while (!pronto) QTest::qWait(5);
                 return v.toList();
             }())
            resumo << r.toString();
        resumo.removeDuplicates();
        return {pico, resumo.join(" | ")};
    };
    demora_dialogo_ms = 20000;
    const auto [pico_um, resumo_um] = lote(1);
    const auto [pico_oito, resumo_oito] = lote(8);
    std::printf("um salvar_arquivo de %.0f MiB: acréscimo no processo do programa %.0f MiB (%s)\n",
                mb(grande), mb(pico_um), qPrintable(resumo_um));
    std::printf(
        "oito de uma vez: %d diálogo(s), no máximo %d aberto(s) ao mesmo tempo; acréscimo %.0f "
        "MiB = %.2fx o de um só\n  respostas: %s\n",
        dialogos.load(), maximo_dialogos.load(), mb(pico_oito), double(pico_oito) / pico_um,
        qPrintable(resumo_oito));

    pedir_encerramento();
    delete vista;
    delete pagina;
    delete api;
    delete perfil;
    return 0;
}
