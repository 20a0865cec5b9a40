#pragma once

#include <QString>

namespace torvelina {

// Trusts, besides the system's roots, the certificates in the PEM file `arquivo` for the https of
// this process from now on (an in-house server, or a test's). Raises std::runtime_error, in
// Portuguese, when the file cannot be read or holds no certificate. Before any request; any
// thread.
void confiar_tambem_em(const QString& arquivo);

}  // namespace torvelina
