// Run: build/bench/bench_download [MiB, default 1024] [rounds, default 3]
//
// Downloads one generated file from the loopback HTTPS test server, which runs in a child process
// so every figure here is the client's, by turns with `curl`, with baixar() and with the update's
// download, which shows its progress in the program's real progress window (offscreen when there
// is no display). Prints the median time, throughput and processor time of each and their ratio,
// also against curl followed by an fsync of its file (baixar() forces its file to the disk before
// the rename), and the peak resident memory above the idle level. Linux only (/proc, getrusage).

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/janela/janela_principal.h"
#include "core/em_outro_fio.h"
#include "servidor/servidor_https.h"
#include "update/progresso.h"
#include "update/rede.h"

using namespace torvelina;
using namespace torvelina::teste;

namespace {

// A field of /proc/self/status, in KiB.
long status_kib(const char* campo) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ')[0].toLong();
    return -1;
}

// Starts counting the peak resident size afresh from the current size.
void zerar_pico() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

double segundos(const std::function<void()>& f) {
    const auto inicio = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// Processor seconds used so far by this process, or by its finished children.
double cpu(int quem) {
    rusage u{};
    getrusage(quem, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What baixar() does before its rename: the file's contents forced to the disk.
void sincronizar(const QString& arquivo) {
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("fsync failed");
    ::close(fd);
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int servir(qint64 tamanho) {
    ServidorHttps s;
    s.rota("/grande.bin", Resposta::gerada(tamanho));
    std::cout << s.porta() << std::endl;
    for (std::string linha; std::getline(std::cin, linha);) {
    }  // until the parent closes our input
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "servir") {
        QCoreApplication app(argc, argv);
        return servir(QString(argv[2]).toLongLong());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 mib = args.size() > 1 ? args[1].toLongLong() : 1024;
    const int rodadas = args.size() > 2 ? args[2].toInt() : 3;
    const qint64 tamanho = mib * 1024 * 1024;
    // The program's window, never shown: the progress window goes over it.
    QWebEngineView vista;
    const Janela janela = criar_janela(&vista);

    try {
        confiar_na_autoridade();
        QProcess servidor;
        auto ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("TORVELINA_TESTE_CA", autoridade().pasta);
        servidor.setProcessEnvironment(ambiente);
        servidor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        servidor.start(app.applicationFilePath(), {"servir", QString::number(tamanho)});
        if (!servidor.waitForReadyRead(30000)) throw std::runtime_error("server did not start");
        const QString porta = QString::fromUtf8(servidor.readLine().trimmed());
        const QString url = "https://127.0.0.1:" + porta + "/grande.bin";

        QTemporaryDir pasta;
        const QString destino_curl = pasta.filePath("curl.bin");
        const QString destino = pasta.filePath("baixado.bin");
        auto conferir = [&](const QString& arquivo) {
            if (QFileInfo(arquivo).size() != tamanho)
                throw std::runtime_error("incomplete download: " + arquivo.toStdString());
            QFile::remove(arquivo);
        };
        auto com_baixar = [&] { em_outro_fio([&] { baixar(url, destino); }); };
        auto com_progresso = [&] {
            em_outro_fio([&] { baixar_com_progresso(janela, url, destino); });
        };
        auto com_curl = [&] {
            if (QProcess::execute("curl", {"-sSf", "--http1.1", "--cacert", autoridade().ca_pem,
                                           "-o", destino_curl, url}) != 0)
                throw std::runtime_error("curl failed");
        };

        // A first small download loads, once per process, what TLS and the network need.
        try {
            baixar("https://127.0.0.1:" + porta + "/nao-existe", destino);
        } catch (const std::runtime_error&) {
        }
        const long repouso = status_kib("VmRSS:");

        std::vector<double> t_curl, t_sync, t_baixar, t_progresso, cpu_curl, cpu_baixar,
            cpu_progresso;
        long pico = 0;
        auto medir = [&](const std::function<void()>& f, std::vector<double>& t,
                         std::vector<double>& c) {
            zerar_pico();
            const double antes = cpu(RUSAGE_SELF);
            t.push_back(segundos(f));
            c.push_back(cpu(RUSAGE_SELF) - antes);
            pico = std::max(pico, status_kib("VmHWM:"));
            conferir(destino);
        };
        for (int i = 0; i < rodadas; ++i) {
            const double antes = cpu(RUSAGE_CHILDREN);
            t_curl.push_back(segundos(com_curl));
            cpu_curl.push_back(cpu(RUSAGE_CHILDREN) - antes);
            t_sync.push_back(t_curl.back() + segundos([&] { sincronizar(destino_curl); }));
            conferir(destino_curl);
            medir(com_baixar, t_baixar, cpu_baixar);
            medir(com_progresso, t_progresso, cpu_progresso);
        }
        servidor.closeWriteChannel();
        servidor.waitForFinished(10000);

        const double mb = double(tamanho) / 1e6;
        std::printf("download of %lld MiB, %d rounds, medians\n", mib, rodadas);
        std::printf("curl:   %.2f s  %.0f MB/s  processor %.2f s\n", mediana(t_curl),
                    mb / mediana(t_curl), mediana(cpu_curl));
        std::printf("baixar: %.2f s  %.0f MB/s  processor %.2f s\n", mediana(t_baixar),
                    mb / mediana(t_baixar), mediana(cpu_baixar));
        std::printf("with progress: %.2f s  %.0f MB/s  processor %.2f s\n", mediana(t_progresso),
                    mb / mediana(t_progresso), mediana(cpu_progresso));
        std::printf("curl then fsync of its file: %.2f s\n", mediana(t_sync));
        std::printf("throughput baixar/curl: %.2f (goal >= 0.8); against curl + fsync: %.2f\n",
                    mediana(t_curl) / mediana(t_baixar), mediana(t_sync) / mediana(t_baixar));
        std::printf(
            "throughput with progress against curl + fsync: %.2f (goal >= 0.95); "
            "against baixar: %.2f\n",
            mediana(t_sync) / mediana(t_progresso), mediana(t_baixar) / mediana(t_progresso));
        std::printf("peak RSS above idle: %.1f MiB (idle %.1f MiB, peak %.1f MiB; goal < 64)\n",
                    (pico - repouso) / 1024.0, repouso / 1024.0, pico / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_download: %s\n", e.what());
        return 1;
    }
    return 0;
}
