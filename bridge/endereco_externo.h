#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace torvelina {

// The longest address handed to the system's browser or mail client.
inline constexpr qsizetype MAXIMO_ENDERECO_EXTERNO = 8192;

// What of `texto` may go to the system's browser or mail client: an address that begins with
// "https://", "http://" or "mailto:" (letter case as written), valid, of at most
// MAXIMO_ENDERECO_EXTERNO characters, with a host when it is a web address. A mail address keeps
// only its recipients and its subject, body, cc and bcc, as written (a mail program may attach
// the files that other parameters name). Nothing for any other text: another program's scheme
// (smb:, search-ms:, ms-msdt:…), a local file, a web address without a host. Never fails; any
// thread.
std::optional<QUrl> endereco_externo(const QString& texto);

}  // namespace torvelina
