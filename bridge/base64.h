#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace torvelina {

// Base64 with the standard alphabet, as file contents cross the bridge. Decoding is lenient the
// way the page's files have always been read: ASCII characters outside the alphabet (line breaks,
// spaces) are skipped; a character outside ASCII (wherever it stands), a stray data character or a
// short padding fails with std::runtime_error; decoding stops at the first complete padding and
// ignores the ASCII that follows. Any thread may call them.
QByteArray decodificar_base64(QStringView texto);
QByteArray decodificar_base64(QByteArrayView texto);

// Standard alphabet, "=" padding, no line breaks; ASCII text, one byte a character.
QByteArray codificar_base64(const QByteArray& dados);

}  // namespace torvelina
