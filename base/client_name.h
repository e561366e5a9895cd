// The client name of the set-up (g_clientName) that client-specific rules test.
#pragma once

// True when g_clientName equals name (UTF-8) exactly, case included.
bool IsClientName(const char* name);
