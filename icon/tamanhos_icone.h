#pragma once

#include <array>
#include <utility>

// The sizes, in pixels, the program's icon is drawn in: one list each for the window at run
// time, the Windows .ico and the macOS .icns (each entry's four-letter type and its side).
namespace torvelina {

inline constexpr std::array tamanhos_janela{16, 24, 32, 48, 64, 128, 256};
inline constexpr std::array tamanhos_ico{16, 24, 32, 48, 64, 256};
inline constexpr std::array<std::pair<const char*, int>, 10> tamanhos_icns{{{"icp4", 16},
                                                                            {"icp5", 32},
                                                                            {"ic11", 32},
                                                                            {"ic12", 64},
                                                                            {"ic07", 128},
                                                                            {"ic13", 256},
                                                                            {"ic08", 256},
                                                                            {"ic14", 512},
                                                                            {"ic09", 512},
                                                                            {"ic10", 1024}}};

}  // namespace torvelina
