#pragma once

#include <QString>

#include "publisher/relato.h"

namespace torvelina {

// Trusts, besides the system's roots, the certificates in the PEM file `arquivo` for the https of
// this process from now on (an in-house server, or a test's); nothing when `arquivo` is "".
// Returns false, the failure told in `relato`, when the file cannot be read or holds no
// certificate. Before any request; the thread of `relato`.
bool confiar_tambem_em(const QString& arquivo, Relato& relato);

}  // namespace torvelina
