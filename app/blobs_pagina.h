#pragma once

#include <QString>

namespace torvelina {

// Keeps the page's Blobs off the disk: the engine moves them from memory into
// `navegador/blob_storage` when they pass its memory share, up to a tenth of the disk's size
// whatever is free, and so a page could bring the disk under the margin that downloads and
// updates keep. A file in that folder's place leaves the engine no folder to write them in: it
// keeps them in memory, within its own bound (2 GiB on 64-bit systems), and refuses the rest.
// What the folder held is the engine's cache of a past run's Blobs, of no use to any other. Call
// before the engine's profile exists. When the place cannot be taken the engine keeps its usual
// way, and one line on standard error says so. Never fails. GUI thread.
void manter_blobs_fora_do_disco(const QString& pasta_navegador);

}  // namespace torvelina
