#include "publisher/texto_utf8.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <stdexcept>

namespace torvelina {

QString texto_utf8(const QByteArray& bytes, const QString& nome) {
    const auto falha = [&](const QString& o_que) {
        return std::runtime_error((nome + QLatin1Char(' ') + o_que +
                                   QStringLiteral("; salve o arquivo como UTF-8 (no Bloco de "
                                                  "Notas: Salvar como, Codificação UTF-8)"))
                                      .toStdString());
    };
    // Qt tells the encoding by its byte-order mark; JSON's rule of zero bytes is not a page's.
    const std::optional<QStringConverter::Encoding> marca =
        QStringConverter::encodingForData(bytes);
    if (marca && *marca != QStringConverter::Utf8)
        throw falha(QStringLiteral("está em %1")
                        .arg(QString::fromLatin1(QStringConverter::nameForEncoding(*marca))));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull);
    QString texto = utf8(bytes);
    // Invalid bytes became U+0000; a zero byte in the file is just as wrong for a text.
    const qsizetype invalido = texto.indexOf(QChar(u'\0'));
    if (invalido >= 0)
        throw falha(QStringLiteral("tem bytes que não são UTF-8 (linha %1)")
                        .arg(texto.left(invalido).count(QLatin1Char('\n')) + 1));
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    return texto;
}

}  // namespace torvelina
