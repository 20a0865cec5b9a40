// Draws the program's icon from its one picture, the SVG, when the program is built: the PNGs the
// window carries at run time, the Windows .ico and the macOS .icns. It uses Qt's own SVG renderer,
// so the Windows and macOS builds run this same step with the Qt they build with.
//
//   torvelina_desenhar_icones ICONE.svg PASTA
//
// writes PASTA/torvelina-N.png for every size the window and the .ico carry, PASTA/torvelina.ico
// and PASTA/torvelina.icns; fails with a message and status 1.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "icon/tamanhos_icone.h"

namespace {

using torvelina::tamanhos_icns;
using torvelina::tamanhos_ico;
using torvelina::tamanhos_janela;

QImage desenhar(QSvgRenderer& svg, int lado) {
    QImage imagem(lado, lado, QImage::Format_ARGB32);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&pintor, QRectF(0, 0, lado, lado));
    return imagem;
}

QByteArray png(const QImage& imagem) {
    QByteArray bytes;
    QBuffer saida(&bytes);
    saida.open(QIODevice::WriteOnly);
    if (!imagem.save(&saida, "PNG")) throw std::runtime_error("não foi possível gerar um PNG");
    return bytes;
}

void gravar(const QString& caminho, const QByteArray& bytes) {
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() ||
        !arquivo.commit())
        throw std::runtime_error("não foi possível gravar " + caminho.toStdString() + ": " +
                                 arquivo.errorString().toStdString());
}

template <typename T>
void anexar_le(QByteArray& b, T valor) {
    const T le = qToLittleEndian(valor);
    b.append(reinterpret_cast<const char*>(&le), sizeof le);
}

template <typename T>
void anexar_be(QByteArray& b, T valor) {
    const T be = qToBigEndian(valor);
    b.append(reinterpret_cast<const char*>(&be), sizeof be);
}

// A 32-bit DIB as .ico files hold it: the header says twice the height (the colour rows, bottom
// up, then the 1-bit transparency mask, all transparency being in the alpha channel anyway).
QByteArray dib(const QImage& imagem) {
    const QImage argb = imagem.convertToFormat(QImage::Format_ARGB32);
    const int lado = argb.width();
    QByteArray b;
    anexar_le<quint32>(b, 40);
    anexar_le<qint32>(b, lado);
    anexar_le<qint32>(b, lado * 2);
    anexar_le<quint16>(b, 1);
    anexar_le<quint16>(b, 32);
    for (int i = 0; i < 6; ++i) anexar_le<quint32>(b, 0);
    for (int y = lado - 1; y >= 0; --y) {
        const auto* linha = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < lado; ++x) anexar_le<quint32>(b, linha[x]);  // B, G, R, A in memory
    }
    const int bytes_mascara = ((lado + 31) / 32) * 4;
    for (int y = lado - 1; y >= 0; --y) {
        const auto* linha = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QByteArray mascara(bytes_mascara, '\0');
        for (int x = 0; x < lado; ++x)
            if (qAlpha(linha[x]) == 0) mascara[x / 8] = char(mascara[x / 8] | (0x80 >> (x % 8)));
        b.append(mascara);
    }
    return b;
}

// Written here: Qt's .ico writer puts one image in a file, and Windows wants every size in one.
// Sizes under 256 as DIBs, which every Windows tool reads; 256 as PNG, as Windows itself does.
QByteArray ico(const std::map<int, QImage>& imagens) {
    std::vector<QByteArray> dados;
    for (const auto& [lado, imagem] : imagens)
        dados.push_back(lado >= 256 ? png(imagem) : dib(imagem));
    QByteArray b;
    anexar_le<quint16>(b, 0);
    anexar_le<quint16>(b, 1);
    anexar_le<quint16>(b, quint16(imagens.size()));
    quint32 posicao = 6 + 16 * quint32(imagens.size());
    std::size_t i = 0;
    for (const auto& [lado, imagem] : imagens) {
        b.append(char(lado >= 256 ? 0 : lado));  // 0 means 256
        b.append(char(lado >= 256 ? 0 : lado));
        b.append(char(0));
        b.append(char(0));
        anexar_le<quint16>(b, 1);
        anexar_le<quint16>(b, 32);
        anexar_le<quint32>(b, quint32(dados[i].size()));
        anexar_le<quint32>(b, posicao);
        posicao += quint32(dados[i].size());
        ++i;
    }
    for (const QByteArray& d : dados) b.append(d);
    return b;
}

// Written here too: Qt's .icns writer is an add-on module that scales every size down from one
// picture. Every entry a PNG, the form macOS 10.7 and later read.
QByteArray icns(QSvgRenderer& svg) {
    QByteArray corpo;
    for (const auto& [tipo, lado] : tamanhos_icns) {
        const QByteArray dados = png(desenhar(svg, lado));
        corpo.append(tipo, 4);
        anexar_be<quint32>(corpo, quint32(8 + dados.size()));
        corpo.append(dados);
    }
    QByteArray b("icns");
    anexar_be<quint32>(b, quint32(8 + corpo.size()));
    return b + corpo;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: %s ICONE.svg PASTA\n", argv[0]);
        return 1;
    }
    try {
        QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
        if (!svg.isValid())
            throw std::runtime_error(std::string("não foi possível ler o desenho ") + argv[1]);
        const QDir pasta(QString::fromLocal8Bit(argv[2]));
        if (!pasta.mkpath("."))
            throw std::runtime_error(std::string("não foi possível criar a pasta ") + argv[2]);
        std::map<int, QImage> imagens;
        for (int lado : tamanhos_janela) imagens[lado] = desenhar(svg, lado);
        for (int lado : tamanhos_ico) imagens[lado] = desenhar(svg, lado);
        for (const auto& [lado, imagem] : imagens)
            gravar(pasta.filePath(QString("torvelina-%1.png").arg(lado)), png(imagem));
        std::map<int, QImage> do_ico;
        for (int lado : tamanhos_ico) do_ico[lado] = imagens[lado];
        gravar(pasta.filePath("torvelina.ico"), ico(do_ico));
        gravar(pasta.filePath("torvelina.icns"), icns(svg));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
