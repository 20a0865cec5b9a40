// The program's icon in the forms each system reads, as the build draws them from its one picture
// (packaging/torvelina.svg): the picture itself, the Windows .ico and resource script, the macOS
// .icns. Each is read back by another program than the one that wrote it where Debian has one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>
#include <set>
#include <string>

#include "valores_qt_legiveis.h"

namespace {

const QDir desenhos(PASTA_DESENHOS);

QImage desenho(int lado) {
    return QImage(desenhos.filePath(QString("torvelina-%1.png").arg(lado)));
}

// Pixels of `a` and `b` (of one size) that differ by more than `tolerancia` in any channel,
// compared premultiplied: a fully transparent pixel's colour means nothing.
int diferentes(const QImage& a, const QImage& b, int tolerancia) {
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb u = pa.pixel(x, y), v = pb.pixel(x, y);
            n += std::abs(qRed(u) - qRed(v)) > tolerancia ||
                 std::abs(qGreen(u) - qGreen(v)) > tolerancia ||
                 std::abs(qBlue(u) - qBlue(v)) > tolerancia ||
                 std::abs(qAlpha(u) - qAlpha(v)) > tolerancia;
        }
    return n;
}

// Runs `programa`; what it printed on both channels. A failure to run fails the test.
QString executar(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    EXPECT_TRUE(p.waitForFinished(60000)) << programa.toStdString();
    const QString saida = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << programa.toStdString() << ": " << saida.toStdString();
    return saida;
}

// The drawing is the SVG's picture: librsvg, another renderer, draws the same at the largest and
// the smallest size, but for the edges' smoothing.
TEST(Icone, ODesenhoEhOSvg) {
    QTemporaryDir pasta;
    for (int lado : {256, 16}) {
        SCOPED_TRACE(lado);
        const QString outro = pasta.filePath(QString("rsvg-%1.png").arg(lado));
        executar("rsvg-convert", {"-w", QString::number(lado), "-h", QString::number(lado),
                                  PROJECT_SOURCE_DIR "/packaging/torvelina.svg", "-o", outro});
        const QImage nosso = desenho(lado), dele(outro);
        ASSERT_EQ(nosso.size(), QSize(lado, lado));
        ASSERT_EQ(dele.size(), nosso.size());
        EXPECT_LT(diferentes(nosso, dele, 24), lado * lado / 50);
    }
}

// Windows reads the .ico's six sizes: each the drawing of its size, exactly.
TEST(Icone, OIcoTemOsSeisTamanhosDoDesenho) {
    QImageReader leitor(desenhos.filePath("torvelina.ico"), "ico");
    ASSERT_EQ(leitor.imageCount(), 6) << leitor.errorString().toStdString();
    std::set<int> lados;
    for (int i = 0; i < leitor.imageCount(); ++i) {
        ASSERT_TRUE(leitor.jumpToImage(i));
        const QImage imagem = leitor.read();
        ASSERT_FALSE(imagem.isNull()) << i << ": " << leitor.errorString().toStdString();
        ASSERT_EQ(imagem.width(), imagem.height());
        lados.insert(imagem.width());
        EXPECT_EQ(diferentes(imagem, desenho(imagem.width()), 0), 0) << imagem.width();
    }
    EXPECT_EQ(lados, (std::set<int>{16, 24, 32, 48, 64, 256}));
}

// macOS reads the .icns by each entry's type, which fixes its size (Apple's table); every entry
// a PNG. libicns reads the file too (it knows only the oldest of these types by size).
TEST(Icone, OIcnsTemSeusTamanhos) {
    const std::map<std::string, int> lado_do_tipo{
        {"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},  {"ic07", 128},
        {"ic13", 256}, {"ic08", 256}, {"ic14", 512}, {"ic09", 512}, {"ic10", 1024}};
    const QString caminho = desenhos.filePath("torvelina.icns");
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray b = arquivo.readAll();
    ASSERT_GE(b.size(), 8);
    ASSERT_EQ(b.left(4), "icns");
    ASSERT_EQ(qFromBigEndian<quint32>(b.constData() + 4), quint32(b.size()));
    std::map<std::string, int> lidos;
    for (qsizetype i = 8; i < b.size();) {
        ASSERT_LE(i + 8, b.size());
        const std::string tipo = b.mid(i, 4).toStdString();
        const quint32 tamanho = qFromBigEndian<quint32>(b.constData() + i + 4);
        ASSERT_GE(tamanho, 8u);
        ASSERT_LE(i + qsizetype(tamanho), b.size());
        const QImage imagem = QImage::fromData(b.mid(i + 8, tamanho - 8), "PNG");
        lidos[tipo] = imagem.width() == imagem.height() ? imagem.width() : -1;
        if (imagem.width() <= 256 && !imagem.isNull()) {
            EXPECT_EQ(diferentes(imagem, desenho(imagem.width()), 0), 0) << tipo;
        }
        i += tamanho;
    }
    EXPECT_EQ(lidos, lado_do_tipo);
    const QString libicns = executar("icns2png", {"-l", caminho});
    EXPECT_TRUE(libicns.contains("10 elements total")) << libicns.toStdString();
    EXPECT_TRUE(libicns.contains("'ic10' 1024x1024 32-bit")) << libicns.toStdString();
}

// The executable's resources as Windows reads them: compiled by mingw's windres and decompiled
// again, they hold the icon's six images and a version block with the top CMakeLists.txt's VERSAO.
TEST(RecursoWindows, TemOIconeEAVersaoDoProjeto) {
    QTemporaryDir pasta;
    const QString res = pasta.filePath("torvelina.res");
    executar(WINDRES, {"-O", "res", RECURSOS_TORVELINA, res});
    const QString rc = executar(WINDRES, {"-i", res, "-O", "rc"});
    QString virgulas = QString(VERSAO).replace('.', ", ");
    while (virgulas.count(',') < 3) virgulas += ", 0";
    for (const QString& linha : QStringList{
             "RT_GROUP_ICON", "Has 6 elements", "FILEVERSION " + virgulas,
             "PRODUCTVERSION " + virgulas, QString(R"(VALUE "FileVersion", ")" VERSAO "\""),
             QString(R"(VALUE "ProductVersion", ")" VERSAO "\""),
             QString(R"(VALUE "ProductName", "Torvelina")"),
             QString(R"(VALUE "CompanyName", "Vandrelia Sistemas Ltda")"),
             QString(R"(VALUE "OriginalFilename", "torvelina.exe")"),
             // In Portuguese, its accents intact: windres writes them as octal UTF-16 units.
             QString(
                 R"(VALUE "FileDescription", L"Torvelina - sistema de gest\343o da cl\355nica")"),
             QString(R"(VALUE "Translation", 0x416, 1200)")})
        EXPECT_TRUE(rc.contains(linha)) << linha.toStdString() << "\n" << rc.toStdString();
}

}  // namespace
