// Start-up of the program against a bare web-engine window loading the same page, side by side:
// time from process start to the page loaded, and peak memory (proportional set size summed
// over the process and all its children, the web engine's processes included). Linux.
// Run: QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1920x1080x24"
// build/bench/bench_inicio [rounds]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Medida {
    double ms_carregada = -1;
    double pico_mb = 0;
};

// Parent of every process, read from /proc.
std::map<qint64, qint64> pais() {
    std::map<qint64, qint64> r;
    for (const QString& nome : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = nome.toLongLong(&ok);
        if (!ok) continue;
        QFile f("/proc/" + nome + "/stat");
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = f.readAll();
        const qsizetype fim = s.lastIndexOf(')');
        const QList<QByteArray> campos = s.mid(fim + 2).split(' ');
        if (campos.size() > 1) r[pid] = campos[1].toLongLong();
    }
    return r;
}

double pss_kb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("Pss:")) return linha.mid(4).trimmed().split(' ')[0].toDouble();
    return 0;
}

double pss_arvore_mb(qint64 raiz) {
    if (raiz <= 0) return 0;  // the process has just ended
    const auto p = pais();
    std::vector<qint64> arvore{raiz};
    for (size_t i = 0; i < arvore.size(); ++i)
        for (const auto& [pid, pai] : p)
            if (pai == arvore[i]) arvore.push_back(pid);
    double kb = 0;
    for (qint64 pid : arvore) kb += pss_kb(pid);

    return kb / 1024;
}

Medida medir(const QString& programa, const QStringList& args, const QProcessEnvironment& amb) {
    Medida m;
    QProcess p;
    p.setProcessEnvironment(amb);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer relogio;
    relogio.start();
    p.start(programa, args);
    if (!p.waitForStarted()) return m;
    QByteArray saida;
    while (p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        saida += p.readAllStandardOutput();
        if (m.ms_carregada < 0 && saida.contains("carregada"))
            m.ms_carregada = relogio.nsecsElapsed() / 1e6;
        m.pico_mb = std::max(m.pico_mb, pss_arvore_mb(p.processId()));
        if (relogio.elapsed() > 60000) p.kill();
    }
    p.waitForFinished();
    return m;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir raiz;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("APPDATA", raiz.filePath("dados"));
    amb.insert("HOME", raiz.filePath("casa"));
    const QString pagina = raiz.filePath("dados/VandreliaGestao/app/vandrelia-gestao.html");

    // First start installs the page; a start with storage already there is what is measured.
    medir(BENCH_TORVELINA, {}, amb);
    medir(BENCH_SIMPLES, {pagina}, amb);
    std::vector<double> t_prog, t_ref, m_prog, m_ref;
    for (int i = 0; i < rodadas; ++i) {
        const Medida a = medir(BENCH_TORVELINA, {}, amb);
        const Medida b = medir(BENCH_SIMPLES, {pagina}, amb);
        std::printf("rodada %d: torvelina %.0f ms %.0f MB | janela simples %.0f ms %.0f MB\n",
                    i + 1, a.ms_carregada, a.pico_mb, b.ms_carregada, b.pico_mb);
        t_prog.push_back(a.ms_carregada);
        t_ref.push_back(b.ms_carregada);
        m_prog.push_back(a.pico_mb);
        m_ref.push_back(b.pico_mb);
    }
    const double tp = mediana(t_prog), tr = mediana(t_ref), mp = mediana(m_prog),
                 mr = mediana(m_ref);
    std::printf("mediana: torvelina %.0f ms, %.0f MB; janela simples %.0f ms, %.0f MB\n", tp, mp,
                tr, mr);
    std::printf("razão tempo até a página carregada: %.3f (meta <= 1.15)\n", tp / tr);
    std::printf("razão pico de memória (todos os processos): %.3f (meta <= 1.10)\n", mp / mr);
    return 0;
}
