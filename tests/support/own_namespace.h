// A child process in user (and mount, and network) namespaces of its own,
// where a test may mount file systems, set the kernel's per-user limits and
// run servers on a network of its own (only its loopback, up) without
// touching anything of the machine.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs body in a child process that is the root of a user namespace of its
// own (this user outside it) and, with `mounts`, has a mount namespace of its
// own, and with `network` a network namespace of its own. What body answers
// comes back: empty when all went well, otherwise what went wrong. Nothing
// when the machine makes no such namespace for this user (the test is then
// skipped).
std::optional<std::string> RunInOwnNamespace(bool mounts, const std::function<std::string()>& body,
                                             bool network = false);
