// Where WebKit paints: on the GPU when there is one, else on the CPU.
#pragma once

#include <string>

namespace zembra::shell {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Without a GPU render node under `driFolder`, WebKit's GPU painting runs on
// a software GL rasteriser, which starts slower, paints slower and holds more
// memory than painting on the CPU; so the CPU is chosen then, for the web
// processes still to come. A value the environment already has is kept.
// Must run before any other thread exists (it sets an environment variable).
void choosePainting(const std::string& driFolder = "/dev/dri");

}  // namespace zembra::shell
