// Two-way talk of a connection: the callbacks through which the two
// libraries hand over talk audio. Start and stop are CDeviceConnection's.
#pragma once

// DaDed talk thread: audio from the device, for the talk play instance.
// user is the connection.
void OnTalkDataFromDevice(const void* data, unsigned int length, void* user);
// VaVedi microphone thread: captured audio, for the device. user is the
// connection. Returns 1.
int OnTalkDataFromMic(unsigned int length, const char* data, void* user);
