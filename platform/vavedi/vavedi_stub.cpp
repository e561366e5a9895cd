// Placeholder until the simulated player library lands.
extern "C" __attribute__((visibility("default"))) int VaVediInitPlayLib(int, int, const char*) { return 0; }
extern "C" __attribute__((visibility("default"))) int VaVediDeinitPlayLib() { return 0; }
