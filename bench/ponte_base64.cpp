// Base64 of 64 MiB through the bridge's encoder and decoder, against CPython's base64 module on
// the same data in the same run. Run: ./build/bench/bench_ponte_base64
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bridge/base64.h"

using namespace torvelina;

namespace {

// Best of a few runs, in seconds.
double melhor(const std::function<void()>& f, int vezes = 5) {
    double menor = 1e9;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        menor = std::min(menor, t.nsecsElapsed() / 1e9);
    }
    return menor;
}

const char PYTHON[] = R"PY(
import base64, sys, time
d = open(sys.argv[1], "rb").read()
def melhor(f):
    m = 1e9
    for _ in range(5):
        t = time.perf_counter(); f(); m = min(m, time.perf_counter() - t)
    return m
e = base64.b64encode(d)
s = e.decode("ascii")
print(melhor(lambda: base64.b64encode(d)), melhor(lambda: base64.b64decode(e)), melhor(lambda: base64.b64decode(s)))
)PY";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qsizetype tamanho = qsizetype(64) << 20;
    QByteArray dados(tamanho, Qt::Uninitialized);
    QRandomGenerator64 gerador(7);
    gerador.fillRange(reinterpret_cast<quint32*>(dados.data()), tamanho / 4);

    // Each result is dropped at once, as the Python side does, so both pay for fresh memory.
    const QByteArray ascii = codificar_base64(dados);
    const QString texto = QString::fromLatin1(ascii);
    if (ascii != dados.toBase64() || decodificar_base64(QStringView(texto)) != dados)
        return std::puts("ERRO: a volta não confere"), 1;
    qsizetype soma = 0;  // keeps the work from being optimized away
    const double codificar = melhor([&] { soma += codificar_base64(dados).size(); });
    const double decodificar_texto =
        melhor([&] { soma += decodificar_base64(QStringView(texto)).size(); });
    const double decodificar_bytes =
        melhor([&] { soma += decodificar_base64(QByteArrayView(ascii)).size(); });

    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath("dados"));
    arquivo.open(QIODevice::WriteOnly);
    arquivo.write(dados);
    arquivo.close();
    QProcess python;
    python.start("python3", {"-c", PYTHON, arquivo.fileName()});
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
        return std::puts("ERRO: python3 não rodou"), 1;
    double py_cod = 0, py_dec_bytes = 0, py_dec_texto = 0;
    std::sscanf(python.readAllStandardOutput().constData(), "%lf %lf %lf", &py_cod, &py_dec_bytes,
                &py_dec_texto);

    const double mib = tamanho / double(1 << 20);
    std::printf("base64 de %.0f MiB (melhor de 5)         nosso      CPython   CPython/nosso\n",
                mib);
    std::printf("codificar                               %6.3f s   %6.3f s   %5.2fx\n", codificar,
                py_cod, py_cod / codificar);
    std::printf("decodificar (texto UTF-16 / str)        %6.3f s   %6.3f s   %5.2fx\n",
                decodificar_texto, py_dec_texto, py_dec_texto / decodificar_texto);
    std::printf("decodificar (bytes ASCII / bytes)       %6.3f s   %6.3f s   %5.2fx\n",
                decodificar_bytes, py_dec_bytes, py_dec_bytes / decodificar_bytes);
    return soma > 0 ? 0 : 1;
}
