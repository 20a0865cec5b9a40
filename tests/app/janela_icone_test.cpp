// The program's windows carry its icon: what the window manager reads from the program's window
// (_NET_WM_ICON, through xprop) is, size for size and pixel for pixel, the picture drawn from
// packaging/torvelina.svg when the program was built. The program runs as a process of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "app/janela_apoio.h"

namespace torvelina {
namespace {

QString xprop(const QStringList& argumentos) {
    QProcess p;
    p.start("xprop", argumentos);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromLatin1(p.readAllStandardOutput());
}

// The numbers after "=" in xprop's answer "NOME=1, 2, 3".
std::vector<quint32> numeros(const QString& resposta) {
    std::vector<quint32> n;
    const qsizetype igual = resposta.indexOf('=');
    if (igual < 0) return n;
    for (const QString& parte : resposta.mid(igual + 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint32 v = parte.trimmed().toUInt(&ok, 0);  // window ids come in hex
        if (ok) n.push_back(v);
    }
    return n;
}

// The icons the window manager reads from the window of process `pid`, by side; empty until
// that window exists and has them.
std::map<int, QImage> icones_da_janela(qint64 pid) {
    const std::vector<quint32> janelas = numeros(
        xprop({"-root", "-notype", "-f", "_NET_CLIENT_LIST", "32x", "=$0+", "_NET_CLIENT_LIST"}));
    for (quint32 janela : janelas) {
        const QString id = QString::number(janela);
        const std::vector<quint32> dono = numeros(
            xprop({"-id", id, "-notype", "-f", "_NET_WM_PID", "32c", "=$0", "_NET_WM_PID"}));
        if (dono.size() != 1 || dono[0] != pid) continue;
        // All of it: xprop reads 250,000 bytes of a property unless told otherwise.
        const std::vector<quint32> v =
            numeros(xprop({"-id", id, "-len", "100000000", "-notype", "-f", "_NET_WM_ICON", "32c",
                           "=$0+", "_NET_WM_ICON"}));
        // Width, height, then that many ARGB pixels, row by row; again for every size.
        std::map<int, QImage> icones;
        for (std::size_t i = 0; i + 2 <= v.size();) {
            const int l = int(v[i]), a = int(v[i + 1]);
            if (l <= 0 || a <= 0 || i + 2 + std::size_t(l) * a > v.size()) return {};
            QImage imagem(l, a, QImage::Format_ARGB32);
            for (int y = 0; y < a; ++y)
                for (int x = 0; x < l; ++x)
                    imagem.setPixel(x, y, v[i + 2 + std::size_t(y) * l + x]);
            icones[l] = imagem;
            i += 2 + std::size_t(l) * a;
        }
        return icones;
    }
    return {};
}

TEST(IconeDaJanela, OGerenciadorDeJanelasLeONossoDesenhoEmCadaTamanho) {
    QTemporaryDir raiz;
    QProcess programa;
    programa.setProcessEnvironment(teste::ambiente_do_programa(raiz.path()));
    programa.setProcessChannelMode(QProcess::ForwardedChannels);
    programa.start(CAMINHO_TORVELINA, {});
    ASSERT_TRUE(programa.waitForStarted());
    std::map<int, QImage> icones;
    EXPECT_TRUE(teste::processar_ate(
        [&] {
            icones = icones_da_janela(programa.processId());
            return !icones.empty();
        },
        60000));
    programa.terminate();
    ASSERT_TRUE(programa.waitForFinished(30000));

    // Every size desktops ask for, from the taskbar's 16 to the task switcher's 256.
    std::vector<int> lados;
    for (const auto& [lado, imagem] : icones) lados.push_back(lado);
    EXPECT_EQ(lados, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    const QDir desenhos(PASTA_DESENHOS);
    for (const auto& [lado, lido] : icones) {
        SCOPED_TRACE(lado);
        ASSERT_EQ(lido.height(), lado);
        // The window system's copy went through premultiplied alpha, which rounds the colour of
        // a partly transparent pixel: the drawing takes the same way before the comparison.
        const QImage desenho = QImage(desenhos.filePath(QString("torvelina-%1.png").arg(lado)))
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(desenho.size(), lido.size());
        int diferentes = 0;
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x) diferentes += desenho.pixel(x, y) != lido.pixel(x, y);
        EXPECT_EQ(diferentes, 0);
    }
}

}  // namespace
}  // namespace torvelina
