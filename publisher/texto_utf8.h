#pragma once

#include <QByteArray>
#include <QString>

namespace torvelina {

// The text in `bytes` when they are well-formed UTF-8 (a leading byte-order mark is dropped).
// Raises std::runtime_error, in Portuguese, beginning with `nome` (how the file is named) and
// saying it is UTF-16 or UTF-32, or the line of its first byte that is not UTF-8, with the fix.
// Any thread.
QString texto_utf8(const QByteArray& bytes, const QString& nome);

}  // namespace torvelina
