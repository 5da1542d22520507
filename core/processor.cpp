#include "core/processor.h"

namespace kelvo {

ProcessorFeatures ProbeProcessor() {
    ProcessorFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    // The first question may come before the run-time library's own constructor has asked the
    // processor.
    __builtin_cpu_init();
    features.pclmul = __builtin_cpu_supports("pclmul") != 0;
    features.sse41 = __builtin_cpu_supports("sse4.1") != 0;
    features.avx = __builtin_cpu_supports("avx") != 0;
    features.avx2 = __builtin_cpu_supports("avx2") != 0;
    // Every processor with BMI2 has LZCNT too; clang's __builtin_cpu_supports does not know the
    // latter's name.
    features.bmi2 = __builtin_cpu_supports("bmi2") != 0;
    features.avx512f = __builtin_cpu_supports("avx512f") != 0;
    features.avx512bw = __builtin_cpu_supports("avx512bw") != 0;
    features.avx512cd = __builtin_cpu_supports("avx512cd") != 0;
    features.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2") != 0;
    features.vpclmulqdq = __builtin_cpu_supports("vpclmulqdq") != 0;
#endif
    return features;
}

} // namespace kelvo
