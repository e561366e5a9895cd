// Placeholder until the simulated device library lands.
extern "C" __attribute__((visibility("default"))) int DaDedInit() { return 1; }
extern "C" __attribute__((visibility("default"))) int DaDedRelease() { return 1; }
